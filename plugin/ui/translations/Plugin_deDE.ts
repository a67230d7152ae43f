<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>PDF-Einstellungen:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Seiten:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>Bereich:</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>z. B. 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>Dateipaket einschließen</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>Aktivieren Sie diese Option, um ein InDesign-Dateipaket mitzuliefern.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>Halten Sie die Taste „Alt“ gedrückt, um ein Ostrelet aus der Liste zu entfernen.</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>Keine PDF-Einstellungen gefunden</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>Fehler beim Export als Quillon-PDF</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>PDF-Einstellungen fehlen für </translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>. Starten Sie das Ostrelet manuell und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>Fehler beim Export als Quillon-PDF</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>Die ausgewählte PDF-Einstellung kann nicht entfernt werden.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>Wählen Sie die Marken, die in das endgültige PDF aufgenommen werden sollen.</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>Geben Sie die Linienstärke für Schnitt- und Anschnittsmarken ein.</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>Die Marken werden um diesen Wert von der Seite versetzt.</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>Anschnitt:</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>Aktivieren Sie diese Option und geben Sie den Anschnitt ein.</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>Anschnitteinstellungen des Dokuments verwenden</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>Aktivieren Sie diese Option, um die im Originaldokument festgelegten Anschnittwerte zu verwenden</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>Infobereich einschließen (für Anschnitt)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>Aktivieren Sie diese Option, um einen Infobereich in den Anschnitt aufzunehmen.</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>Druckbögen</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>Aktivieren Sie diese Option, um Druckbögen aus einem InDesign-Dokument zu drucken.</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>Alle Druckermarken</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>Stärke:</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>Versatz:</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>Farbkontrollstreifen</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>Seiteninformationen</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Schnittmarken</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>Anschnittsmarken</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Passermarken</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export to Ostrelet...</source>
        <translation>An Ostrelet exportieren...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>An Ostrelet exportieren</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>Kein letzter Fehler, diese Meldung sollte nicht erscheinen.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>%1 kann nicht entpackt werden: Sein Name führt aus %2 hinaus.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>Der Ordner %1 kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>%1 kann nicht entpackt werden: Die Datei ist größer als erlaubt.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>%1 kann nicht entpackt werden: Der Name ist zu lang oder zu tief verschachtelt.</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>Die Datei %1 kann nicht aus %2 gelesen werden. %2 ist wahrscheinlich beschädigt.</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>In %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>Aus %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>In %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>Die aktuelle Datei %1 kann nicht geschlossen werden.</translation>
    </message>
</context>
</TS>
