<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>PDF 设置:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>页面:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>范围:</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>例如 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>包含文件包</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>选中此选项可同时提交 InDesign 文件包。</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>按住“Alt”键可从列表中移除 Ostrelet。</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>未找到 PDF 设置</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>导出为 Quillon PDF 时出错</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>以下项缺少 PDF 设置:</translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>。请手动启动 Ostrelet 并重试。</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>导出为 Quillon PDF 时出错</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>无法移除所选的 PDF 设置。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>选择要包含在最终 PDF 中的标记。</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>输入裁切标记和出血标记的线条粗细。</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>标记与页面之间的位移量。</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>出血:</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>选中此选项并输入出血量。</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>使用文档出血设置</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>选中此选项可使用原始文档中定义的出血量</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>包含辅助信息区(用于出血)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>选中此选项可在出血中包含辅助信息区。</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>打印跨页</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>选中此选项可打印 InDesign 文档中的跨页。</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>所有印刷标记</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>粗细:</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>位移:</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>颜色条</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>页面信息</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁切标记</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>出血标记</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>套准标记</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export to Ostrelet...</source>
        <translation>导出到 Ostrelet...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>导出到 Ostrelet</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>没有上一个错误,用户不应看到此消息。</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>无法解压 %1:其名称指向 %2 之外。</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>无法创建文件夹 %1。</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>无法解压 %1:它超过了允许的大小。</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>无法解压 %1:它的名称过长或层级过深。</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>无法从 %2 读取文件 %1。%2 可能已损坏。</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>无法在 %1 中写入。</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>无法从 %1 读取</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>无法写入 %1。</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>无法关闭当前文件 %1。</translation>
    </message>
</context>
</TS>
