<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>Ajustes de PDF:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Páginas:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todas</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>Intervalo:</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>p. ej. 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>Incluir paquete de archivos</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>Active esta opción para entregar un paquete de archivos de InDesign.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>Mantenga pulsada la tecla «Alt» para eliminar un Ostrelet de la lista.</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>No se han encontrado ajustes de PDF</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>Error al exportar como PDF de Quillon</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>Faltan los ajustes de PDF de </translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>. Inicie el Ostrelet manualmente y vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>Error al exportar como PDF de Quillon</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>No se puede eliminar el ajuste de PDF seleccionado.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>Seleccione las marcas que se incluirán en el PDF final.</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>Introduzca el grosor de línea de las marcas de recorte y de sangrado.</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>Las marcas se desplazan de la página según este valor.</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>Sangrado:</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>Active esta opción e introduzca el sangrado.</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>Usar ajustes de sangrado del documento</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>Active esta opción para usar los sangrados definidos en el documento original</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>Incluir área de anotaciones (para sangrado)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>Active esta opción para incluir un área de anotaciones en el sangrado.</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>Imprimir pliegos</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>Active esta opción para imprimir pliegos de un documento de InDesign.</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>Todas las marcas de impresora</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>Grosor:</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>Desplazamiento:</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>Barras de color</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>Información de página</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Recorte</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>Sangrado</translation>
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
        <translation>Exportar a Ostrelet...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>Exportar a Ostrelet</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>No hay ningún último error; el usuario no debería ver este mensaje.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>No se puede extraer %1: su nombre sale de %2.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>No se puede crear la carpeta %1.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>No se puede extraer %1: es mayor de lo permitido.</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>No se puede extraer %1: su nombre es demasiado largo o está demasiado anidado.</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>No se puede leer el archivo %1 de %2. Es probable que %2 esté dañado.</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>No se puede escribir en %1.</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>No se puede leer de %1</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>No se puede escribir en %1.</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>No se puede cerrar el archivo actual %1.</translation>
    </message>
</context>
</TS>
