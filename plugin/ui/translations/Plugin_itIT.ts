<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>Impostazioni PDF:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Pagine:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tutte</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>Intervallo:</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>ad es. 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>Includi pacchetto file</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>Selezionate questa opzione per consegnare un pacchetto file di InDesign.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opzioni</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>Tenete premuto il tasto «Alt» per rimuovere un Ostrelet dall&apos;elenco.</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>Nessuna impostazione PDF trovata</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>Errore di esportazione in PDF Quillon</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>Mancano le impostazioni PDF per </translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>. Avviate l&apos;Ostrelet manualmente e riprovate.</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>Errore di esportazione in PDF Quillon</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>Impossibile rimuovere l&apos;impostazione PDF selezionata.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>Selezionate i segni da includere nel PDF finale.</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>Immettete lo spessore della linea per i segni di taglio e di pagina al vivo.</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>I segni vengono spostati dalla pagina di questo valore.</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>Pagina al vivo:</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>Selezionate questa opzione e immettete il valore della pagina al vivo.</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>Usa impostazioni pagina al vivo del documento</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>Selezionate questa opzione per usare i valori di pagina al vivo definiti nel documento originale</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>Includi area indicazioni (per pagina al vivo)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>Selezionate questa opzione per includere un&apos;area indicazioni nella pagina al vivo.</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>Stampa pagine affiancate</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>Selezionate questa opzione per stampare le pagine affiancate di un documento InDesign.</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>Tutti i segni di stampa</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>Spessore:</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>Spostamento:</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>Barre colore</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>Informazioni pagina</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Taglio</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>Pagina al vivo</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Registro</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export to Ostrelet...</source>
        <translation>Esporta in Ostrelet...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>Esporta in Ostrelet</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>Nessun ultimo errore, l&apos;utente non dovrebbe vedere questo messaggio.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>Impossibile estrarre %1: il suo nome porta fuori da %2.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>Impossibile creare la cartella %1.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>Impossibile estrarre %1: è più grande del consentito.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>Impossibile estrarre %1: il nome è troppo lungo o troppo annidato.</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>Impossibile leggere il file %1 da %2. Probabilmente %2 è danneggiato.</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>Impossibile scrivere in %1.</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>Impossibile leggere da %1</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>Impossibile scrivere in %1.</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>Impossibile chiudere il file corrente %1.</translation>
    </message>
</context>
</TS>
