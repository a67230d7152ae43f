<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>Ustawienia PDF:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Strony:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Wszystkie</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>Zakres:</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>np. 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>Dołącz pakiet plików</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>Zaznacz tę opcję, aby dostarczyć pakiet plików InDesign.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opcje</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>Przytrzymaj klawisz „Alt”, aby usunąć Ostrelet z listy.</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>Nie znaleziono ustawień PDF</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>Błąd eksportu do PDF Quillon</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>Brak ustawień PDF dla </translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>. Uruchom Ostrelet ręcznie i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>Błąd eksportu do PDF Quillon</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>Nie można usunąć wybranego ustawienia PDF.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>Wybierz znaczniki, które mają się znaleźć w końcowym pliku PDF.</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>Podaj grubość linii znaczników przycięcia i spadu.</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>Znaczniki są odsunięte od strony o tę wartość.</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>Spad:</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>Zaznacz tę opcję i podaj wielkość spadu.</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>Użyj ustawień spadu z dokumentu</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>Zaznacz tę opcję, aby użyć wielkości spadu określonych w oryginalnym dokumencie</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>Dołącz obszar informacyjny (dla spadu)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>Zaznacz tę opcję, aby dołączyć obszar informacyjny do spadu.</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>Drukuj rozkładówki</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>Zaznacz tę opcję, aby drukować rozkładówki z dokumentu InDesign.</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>Wszystkie znaczniki drukarskie</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>Grubość:</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>Przesunięcie:</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>Paski kolorów</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>Informacje o stronie</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Przycięcie</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>Spad</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Pasowanie</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export to Ostrelet...</source>
        <translation>Eksportuj do Ostrelet...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>Eksportuj do Ostrelet</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>Brak ostatniego błędu; użytkownik nie powinien zobaczyć tego komunikatu.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>Nie można wypakować %1: jego nazwa prowadzi poza %2.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>Nie można utworzyć folderu %1.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>Nie można wypakować %1: jest większy niż dozwolone.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>Nie można wypakować %1: nazwa jest za długa lub zbyt głęboko zagnieżdżona.</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>Nie można odczytać pliku %1 z %2. %2 jest prawdopodobnie uszkodzony.</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>Nie można zapisywać w %1.</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>Nie można odczytać z %1</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>Nie można zapisać do %1.</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>Nie można zamknąć bieżącego pliku %1.</translation>
    </message>
</context>
</TS>
