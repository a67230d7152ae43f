<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>PDF-instellingen:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Pagina&apos;s:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>Bereik:</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>bijv. 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>Bestandspakket bijvoegen</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>Schakel deze optie in om een InDesign-bestandspakket mee te leveren.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opties</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>Houd de toets &quot;Alt&quot; ingedrukt om een Ostrelet uit de lijst te verwijderen.</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>Geen PDF-instellingen gevonden</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>Fout bij exporteren als Quillon-PDF</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>PDF-instellingen ontbreken voor </translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>. Start de Ostrelet handmatig en probeer het opnieuw.</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>Fout bij exporteren als Quillon-PDF</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>Kan de geselecteerde PDF-instelling niet verwijderen.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwijderen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>Selecteer de tekens die in de uiteindelijke PDF moeten worden opgenomen.</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>Voer de lijndikte in voor de snijtekens en de afloopmarkeringen.</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>De tekens worden met deze waarde van de pagina verschoven.</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>Afloop:</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>Schakel deze optie in en voer de afloop in.</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>Afloopinstellingen van document gebruiken</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>Schakel deze optie in om de afloopwaarden uit het oorspronkelijke document te gebruiken</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>Witruimte voor opmerkingen opnemen (voor afloop)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>Schakel deze optie in om witruimte voor opmerkingen in de afloop op te nemen.</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>Spreads afdrukken</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>Schakel deze optie in om spreads uit een InDesign-document af te drukken.</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>Alle printertekens</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>Dikte:</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>Verschuiving:</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>Kleurenbalken</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>Pagina-informatie</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Snijtekens</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>Afloopmarkeringen</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Registratietekens</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export to Ostrelet...</source>
        <translation>Exporteren naar Ostrelet...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>Exporteren naar Ostrelet</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>Geen laatste fout; de gebruiker hoort dit bericht niet te zien.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>Kan %1 niet uitpakken: de naam leidt buiten %2.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>Kan map %1 niet maken.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>Kan %1 niet uitpakken: het bestand is groter dan toegestaan.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>Kan %1 niet uitpakken: de naam is te lang of te diep genest.</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>Kan bestand %1 niet lezen uit %2. %2 is waarschijnlijk beschadigd.</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>Kan niet schrijven in %1.</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>Kan niet lezen uit %1</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>Kan niet schrijven naar %1.</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>Kan het huidige bestand %1 niet sluiten.</translation>
    </message>
</context>
</TS>
