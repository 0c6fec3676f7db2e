<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja_JP">
<context>
    <name>menus::frmVer</name>
    <message>
        <source>バージョン情報</source>
        <translation>About Pavonel</translation>
    </message>
    <message>
        <source>背景を透明にする(&amp;T)</source>
        <translation>Make the background &amp;transparent</translation>
    </message>
    <message>
        <source>背景画像を選択する(&amp;G)...</source>
        <translation>Choose a back&amp;ground picture...</translation>
    </message>
    <message>
        <source>文字を表示する(&amp;F)</source>
        <translation>Show the scrolling te&amp;xt</translation>
    </message>
    <message>
        <source>アニメーション表示(&amp;A)</source>
        <translation>&amp;Animation</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)...</source>
        <translation>&amp;About Pavonel...</translation>
    </message>
    <message>
        <source>画像表示(&amp;J)</source>
        <translation>&amp;Picture</translation>
    </message>
    <message>
        <source>設定ファイル「%1」に書き込めないため、この変更は次回の起動に引き継がれません。</source>
        <translation>The settings file &quot;%1&quot; cannot be written, so this change will not be there at the next start.</translation>
    </message>
    <message>
        <source>コンポジット マネージャーが動いていないため、背景を透明にしてもデスクトップは透けて見えません。</source>
        <translation>No compositing manager is running, so the transparent window cannot show the desktop through.</translation>
    </message>
    <message>
        <source>ビットマップ ファイル (*.bmp)|*.bmp|JPEG(*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|すべての画像ファイル|</source>
        <translation>Bitmap files (*.bmp)|*.bmp|JPEG(*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|All picture files|</translation>
    </message>
</context>
<context>
    <name>cover::frmMain</name>
    <message>
        <source>Pavonel起動中．．．</source>
        <translation>Pavonel is running...</translation>
    </message>
</context>
<context>
    <name>platform::commandline</name>
    <message>
        <source>使い方: pavonel [1]
画面全体を覆い、Esc で終わります。右クリックでメニューが開きます。

  1              アニメーションの点に番号を付ける
  -h, --help     この説明を表示して終わる
  -v, --version  バージョンを表示して終わる
</source>
        <translation>Usage: pavonel [1]
Covers the whole screen until Esc is pressed; a right click opens the menu.

  1              number the dots of the animation
  -h, --help     show this help and exit
  -v, --version  show the version and exit
</translation>
    </message>
    <message>
        <source>pavonel: 「%1」というオプションはありません。
</source>
        <translation>pavonel: there is no option &quot;%1&quot;.
</translation>
    </message>
</context>
<context>
    <name>platform::display</name>
    <message>
        <source>未設定</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>pavonel: 使える画面に接続できないため起動できません（DISPLAY: %1、WAYLAND_DISPLAY: %2）。</source>
        <translation>pavonel: cannot start because no usable display can be reached (DISPLAY: %1, WAYLAND_DISPLAY: %2).</translation>
    </message>
</context>
<context>
    <name>platform::error</name>
    <message>
        <source>プロシージャの呼び出し、または引数が不正です。</source>
        <translation>Invalid procedure call or argument.</translation>
    </message>
    <message>
        <source>オーバーフローしました。</source>
        <translation>Overflow.</translation>
    </message>
    <message>
        <source>メモリが不足しています。</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>インデックスが有効範囲にありません。</source>
        <translation>Subscript out of range.</translation>
    </message>
    <message>
        <source>0 で除算しました。</source>
        <translation>Division by zero.</translation>
    </message>
    <message>
        <source>型が一致しません。</source>
        <translation>Type mismatch.</translation>
    </message>
    <message>
        <source>ファイル名が不正です。</source>
        <translation>Bad file name or number.</translation>
    </message>
    <message>
        <source>ファイルが見つかりません。</source>
        <translation>File not found.</translation>
    </message>
    <message>
        <source>デバイスの入出力でエラーが発生しました。</source>
        <translation>Device I/O error.</translation>
    </message>
    <message>
        <source>同じ名前のファイルが既に存在します。</source>
        <translation>File already exists.</translation>
    </message>
    <message>
        <source>ディスクの空き容量が不足しています。</source>
        <translation>Disk full.</translation>
    </message>
    <message>
        <source>書き込む権限がありません。</source>
        <translation>Permission denied.</translation>
    </message>
    <message>
        <source>パスまたはファイルにアクセスできません。</source>
        <translation>Path/File access error.</translation>
    </message>
    <message>
        <source>パスが見つかりません。</source>
        <translation>Path not found.</translation>
    </message>
    <message>
        <source>プロパティの値が不正です。</source>
        <translation>Invalid property value.</translation>
    </message>
    <message>
        <source>オブジェクトが必要です。</source>
        <translation>Object required.</translation>
    </message>
    <message>
        <source>オブジェクトはこのプロパティまたはメソッドをサポートしていません。</source>
        <translation>Object doesn&apos;t support this property or method.</translation>
    </message>
    <message>
        <source>画像として読み込めないファイルです。</source>
        <translation>The file cannot be read as a picture.</translation>
    </message>
    <message>
        <source>日付が 100/01/01 から 9999/12/31 の範囲を超えています。</source>
        <translation>The date lies outside 100/01/01 to 9999/12/31.</translation>
    </message>
    <message>
        <source>エラー %1 が発生しました。</source>
        <translation>Error %1 occurred.</translation>
    </message>
</context>
<context>
    <name>platform::files</name>
    <message>
        <source>「%1」はリンクで、その先の「%2」を作れません（%3）。</source>
        <translation>&quot;%1&quot; is a link, and its target &quot;%2&quot; cannot be created (%3).</translation>
    </message>
</context>
<context>
    <name>platform::picture</name>
    <message>
        <source>画像ファイル「%1」が見つかりません。</source>
        <translation>The picture file &quot;%1&quot; cannot be found.</translation>
    </message>
    <message>
        <source>ファイル「%1」は画像として読み込めません。</source>
        <translation>The file &quot;%1&quot; cannot be read as a picture.</translation>
    </message>
</context>
<context>
    <name>platform::workbook</name>
    <message>
        <source>&apos;%1&apos; が見つかりません。</source>
        <translation>&apos;%1&apos; cannot be found.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; にアクセスできません。</source>
        <translation>&apos;%1&apos; cannot be accessed.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; はファイルではありません。</source>
        <translation>&apos;%1&apos; is not a file.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; はブックとしては大きすぎるため開きません。</source>
        <translation>&apos;%1&apos; is too large for a workbook and is not opened.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; はブックとして読み込めません。</source>
        <translation>&apos;%1&apos; cannot be read as a workbook.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; のシート「%2」は読み込めません。</source>
        <translation>The sheet &quot;%2&quot; of &apos;%1&apos; cannot be read.</translation>
    </message>
</context>
<context>
    <name>startup::mSubMain</name>
    <message>
        <source>書き込む権限がありません（「%1」にも「%2」にも設定ファイルを作れません）。</source>
        <translation>Permission denied: the settings file can be created neither in &quot;%1&quot; nor in &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>ユーザー名が取得できません</source>
        <translation>The user name cannot be obtained</translation>
    </message>
</context>
</TS>
