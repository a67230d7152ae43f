<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>GCSPUSaveAsQuillonPDFDialog</name>
    <message>
        <source>PDF Settings:</source>
        <translation>PDF 設定:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>ページ:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Range:</source>
        <translation>範囲:</translation>
    </message>
    <message>
        <source>e.g. 1-5,8,11-13</source>
        <translation>例: 1-5,8,11-13</translation>
    </message>
    <message>
        <source>Include File Package</source>
        <translation>ファイルパッケージを含める</translation>
    </message>
    <message>
        <source>Check this option to deliver an InDesign file Package.</source>
        <translation>InDesign のファイルパッケージも送るには、このオプションをオンにします。</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Hold down the &quot;Alt&quot; key to remove a Ostrelet from the list.</source>
        <translation>Ostrelet をリストから削除するには「Alt」キーを押したままにします。</translation>
    </message>
    <message>
        <source>No PDF Settings found</source>
        <translation>PDF 設定が見つかりません</translation>
    </message>
    <message>
        <source>Export as Quillon PDF Error</source>
        <translation>Quillon PDF としての書き出しエラー</translation>
    </message>
    <message>
        <source>PDF settings are missing for </source>
        <translation>次の PDF 設定がありません: </translation>
    </message>
    <message>
        <source>. Launch the Ostrelet manually and try again.</source>
        <translation>。Ostrelet を手動で起動してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Export as Quillon PDF error</source>
        <translation>Quillon PDF としての書き出しエラー</translation>
    </message>
    <message>
        <source>Unable to remove selected PDF setting.</source>
        <translation>選択した PDF 設定を削除できません。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>GCUSPDFSettingsAdjWdt</name>
    <message>
        <source>Select marks to be included in the final PDF.</source>
        <translation>最終的な PDF に含めるトンボを選択します。</translation>
    </message>
    <message>
        <source>Enter the line weight amount for crop and bleed mark lines.</source>
        <translation>トリムマークと裁ち落としマークの線の太さを入力します。</translation>
    </message>
    <message>
        <source>Marks are offset from the page by this value.</source>
        <translation>トンボはこの値だけページから離して配置されます。</translation>
    </message>
    <message>
        <source>Bleed:</source>
        <translation>裁ち落とし:</translation>
    </message>
    <message>
        <source>Check this option and enter the bleed amount.</source>
        <translation>このオプションをオンにして、裁ち落とし幅を入力します。</translation>
    </message>
    <message>
        <source>Use Document Bleed Settings</source>
        <translation>ドキュメントの裁ち落とし設定を使用</translation>
    </message>
    <message>
        <source>Check this option to use the bleed amounts defined within the original document</source>
        <translation>元のドキュメントで定義された裁ち落とし幅を使用するには、このオプションをオンにします</translation>
    </message>
    <message>
        <source>Include Slug Area (For Bleed)</source>
        <translation>印刷可能領域を含める(裁ち落とし用)</translation>
    </message>
    <message>
        <source>Check this option to include a slug area in the bleed.</source>
        <translation>裁ち落としに印刷可能領域を含めるには、このオプションをオンにします。</translation>
    </message>
    <message>
        <source>Print Spreads</source>
        <translation>見開き印刷</translation>
    </message>
    <message>
        <source>Check this to print spreads from an InDesign document.</source>
        <translation>InDesign ドキュメントの見開きを印刷するには、このオプションをオンにします。</translation>
    </message>
    <message>
        <source>All Printer&apos;s Marks</source>
        <translation>すべてのトンボ</translation>
    </message>
    <message>
        <source>Weight:</source>
        <translation>線の太さ:</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>オフセット:</translation>
    </message>
    <message>
        <source>Color Bars</source>
        <translation>カラーバー</translation>
    </message>
    <message>
        <source>Page Information</source>
        <translation>ページ情報</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>トリムマーク</translation>
    </message>
    <message>
        <source>Bleed</source>
        <translation>裁ち落としマーク</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>レジストレーションマーク</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export to Ostrelet...</source>
        <translation>Ostrelet に書き出し...</translation>
    </message>
    <message>
        <source>Export to Ostrelet</source>
        <translation>Ostrelet に書き出し</translation>
    </message>
</context>
<context>
    <name>Brevane::ZipArchive</name>
    <message>
        <source>No last error, the user should not get this message.</source>
        <translation>直前のエラーはありません。このメッセージは表示されないはずです。</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name leads outside %2.</source>
        <translation>%1 を展開できません: 名前が %2 の外を指しています。</translation>
    </message>
    <message>
        <source>Can&apos;t create folder %1.</source>
        <translation>フォルダー %1 を作成できません。</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: it is larger than allowed.</source>
        <translation>%1 を展開できません: 許容サイズを超えています。</translation>
    </message>
    <message>
        <source>Can&apos;t extract %1: its name is too long or too deep.</source>
        <translation>%1 を展開できません: 名前が長すぎるか、階層が深すぎます。</translation>
    </message>
    <message>
        <source>Can&apos;t read file %1 from %2. %2 is probably corrupt.</source>
        <translation>%2 からファイル %1 を読み込めません。%2 は破損している可能性があります。</translation>
    </message>
    <message>
        <source>Can&apos;t write in %1.</source>
        <translation>%1 に書き込めません。</translation>
    </message>
    <message>
        <source>Can&apos;t read from %1</source>
        <translation>%1 から読み込めません</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1.</source>
        <translation>%1 に書き込めません。</translation>
    </message>
    <message>
        <source>Can&apos;t close current file %1.</source>
        <translation>現在のファイル %1 を閉じられません。</translation>
    </message>
</context>
</TS>
