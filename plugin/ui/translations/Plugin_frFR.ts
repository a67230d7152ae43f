<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>Paramètres PDF :</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Pages :</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Toutes</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>Étendue :</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>p. ex. 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>Inclure le dossier d&apos;assemblage</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>Cochez cette option pour livrer un dossier d&apos;assemblage InDesign.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>Maintenez la touche « Alt » enfoncée pour retirer un Ostrelet de la liste.</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>Aucun paramètre PDF trouvé</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>Erreur d&apos;exportation en PDF Quillon</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>Les paramètres PDF manquent pour </translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>. Lancez l&apos;Ostrelet manuellement et réessayez.</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>Erreur d&apos;exportation en PDF Quillon</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>Impossible de retirer le paramètre PDF sélectionné.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>Sélectionnez les repères à inclure dans le PDF final.</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>Indiquez l&apos;épaisseur des traits de coupe et des repères de fond perdu.</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>Les repères sont décalés de la page de cette valeur.</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>Fond perdu :</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>Cochez cette option et indiquez la valeur du fond perdu.</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>Utiliser les paramètres de fond perdu du document</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>Cochez cette option pour utiliser les fonds perdus définis dans le document d&apos;origine</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>Inclure la zone de ligne-bloc (pour le fond perdu)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>Cochez cette option pour inclure une zone de ligne-bloc dans le fond perdu.</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>Imprimer les planches</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>Cochez cette option pour imprimer les planches d&apos;un document InDesign.</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>Tous les repères d&apos;impression</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>Épaisseur :</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>Décalage :</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>Barres de couleurs</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>Informations de page</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Traits de coupe</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>Repères de fond perdu</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Repères de montage</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export to Ostrelet...</source>
        <translation>Exporter vers Ostrelet...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>Exporter vers Ostrelet</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>Aucune dernière erreur, l&apos;utilisateur ne devrait pas voir ce message.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>Impossible d&apos;extraire %1 : son nom mène hors de %2.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>Impossible de créer le dossier %1.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>Impossible d&apos;extraire %1 : sa taille dépasse la limite autorisée.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>Impossible d&apos;extraire %1 : son nom est trop long ou trop imbriqué.</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>Impossible de lire le fichier %1 depuis %2. %2 est probablement endommagé.</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>Impossible d&apos;écrire dans %1.</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>Impossible de lire depuis %1</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>Impossible d&apos;écrire dans %1.</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>Impossible de fermer le fichier courant %1.</translation>
    </message>
</context>
</TS>
