<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>PosterMenu</name>
    <message>
        <source>ファイルを開く(&amp;O)</source>
        <translation>&amp;Open Picture...</translation>
    </message>
    <message>
        <source>新しいポスターを開く(&amp;A)</source>
        <translation>&amp;New Poster</translation>
    </message>
    <message>
        <source>最近開いたファイル(&amp;R)</source>
        <translation>&amp;Recent Files</translation>
    </message>
    <message>
        <source>最近使ったファイルの削除(&amp;D)</source>
        <translation>&amp;Clear Recent Files</translation>
    </message>
    <message>
        <source>半透明化を使用(&amp;B)</source>
        <translation>&amp;Translucent</translation>
    </message>
    <message>
        <source>張り付く位置(&amp;P)</source>
        <translation>&amp;Placement</translation>
    </message>
    <message>
        <source>常に一番手前(&amp;A)</source>
        <translation>&amp;Always in Front</translation>
    </message>
    <message>
        <source>デスクトップ(&amp;D)</source>
        <translation>On the &amp;Desktop</translation>
    </message>
    <message>
        <source>指定なし(&amp;N)</source>
        <translation>&amp;Free</translation>
    </message>
    <message>
        <source>透明度の設定(&amp;S)</source>
        <translation>&amp;Set Opacity...</translation>
    </message>
    <message>
        <source>Quillmere Veilpane について(&amp;A)</source>
        <translation>&amp;About Quillmere Veilpane</translation>
    </message>
    <message>
        <source>バージョン項目</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>現在のポスターの番号:</source>
        <translation>This poster&apos;s number:</translation>
    </message>
    <message>
        <source>表示されているポスターの数:</source>
        <translation>Posters shown:</translation>
    </message>
    <message>
        <source>Quillmere のウェブサイトを開く(&amp;W)</source>
        <translation>Visit the Quillmere &amp;Website</translation>
    </message>
    <message>
        <source>作者にメールを送る(&amp;M)</source>
        <translation>&amp;Mail the Author</translation>
    </message>
    <message>
        <source>このポスターを閉じる(&amp;C)</source>
        <translation>&amp;Close This Poster</translation>
    </message>
    <message>
        <source>Quillmere Veilpane の終了(&amp;X)</source>
        <translation>E&amp;xit Quillmere Veilpane</translation>
    </message>
    <message>
        <source>右クリックコンテキスト</source>
        <translation>Context Menu</translation>
    </message>
</context>
<context>
    <name>UiText</name>
    <message>
        <source>ポスターを貼ることの出来る数は255枚までです</source>
        <translation>No more than 255 posters can be pinned.</translation>
    </message>
    <message>
        <source>ポスター数の上限 - Quillmere Veilpane</source>
        <translation>Poster Limit - Quillmere Veilpane</translation>
    </message>
    <message>
        <source>前回終了時の透明度が2%以下になっています。画像が認識不可能になってしまう可能性があります<byte value="xd"/>
自動的に10%に設定します。</source>
        <translation>The opacity saved at the last quit is 2% or less, which may leave the picture impossible to see.<byte value="xd"/>
It is set to 10% instead.</translation>
    </message>
    <message>
        <source>ファイルが見つからないか、無効なファイルです</source>
        <translation>The file was not found or is not a valid picture.</translation>
    </message>
    <message>
        <source>画像が大きすぎて開けません。<byte value="xd"/>
ポスターの画像が使えるメモリは合わせて %1 MB までで、残りは %2 MB です。</source>
        <translation>The picture is too large to open.<byte value="xd"/>
The posters&apos; pictures may take %1 MB of memory in all, and %2 MB of it are left.</translation>
    </message>
    <message>
        <source>ファイルが見つからないか無効なファイルです</source>
        <translation>The file was not found or is not a valid file.</translation>
    </message>
    <message>
        <source>ポスターの情報を保存できませんでした。前回保存した内容はそのまま残っています。<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>The posters could not be saved. What was saved before is kept as it was.<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>保存できません - Quillmere Veilpane</source>
        <translation>Cannot Save - Quillmere Veilpane</translation>
    </message>
    <message>
        <source>画像ファイルを開く</source>
        <translation>Open Picture File</translation>
    </message>
    <message>
        <source>JPEG ファイル (*.jpg,*.jpeg)</source>
        <translation>JPEG files (*.jpg,*.jpeg)</translation>
    </message>
    <message>
        <source>ビットマップファイル (*.bmp)</source>
        <translation>Bitmap files (*.bmp)</translation>
    </message>
    <message>
        <source>Quillmere Veilpane Version %1.%2 Revision %3</source>
        <translation>Quillmere Veilpane Version %1.%2 Revision %3</translation>
    </message>
    <message>
        <source>表示されているのポスターの数: </source>
        <translation>Posters shown: </translation>
    </message>
    <message>
        <source>現在のポスターの番号: </source>
        <translation>This poster&apos;s number: </translation>
    </message>
    <message>
        <source>透明度の設定 - Quillmere Veilpane</source>
        <translation>Opacity - Quillmere Veilpane</translation>
    </message>
    <message>
        <source>透明度の設定(&amp;L) :</source>
        <translation>Opacity &amp;level:</translation>
    </message>
    <message>
        <source>設定時、表示している画像の透明度も変える(&amp;R)</source>
        <translation>Apply to the poster in &amp;real time</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>新しいポスターを開く(&amp;A)</source>
        <translation>&amp;New Poster</translation>
    </message>
    <message>
        <source>すべてのポスターを手前に表示(&amp;F)</source>
        <translation>Bring All Posters to the &amp;Front</translation>
    </message>
    <message>
        <source>ファイルを新しいポスターで開く(&amp;O)</source>
        <translation>&amp;Open a Picture as a New Poster...</translation>
    </message>
    <message>
        <source>Quillmere Veilpane の終了(&amp;X)</source>
        <translation>E&amp;xit Quillmere Veilpane</translation>
    </message>
    <message>
        <source>すべての画像ファイル (%1)</source>
        <translation>All pictures (%1)</translation>
    </message>
    <message>
        <source>コンポジットマネージャーが動作していないため、透明度は表示されません。<byte value="xd"/>
設定した透明度は保たれ、コンポジットマネージャー (picom など) を起動すると反映されます。</source>
        <translation>No compositing manager is running, so opacity cannot be shown.<byte value="xd"/>
The opacity you set is kept, and shows as soon as a compositing manager (such as picom) is started.</translation>
    </message>
    <message>
        <source>透明度を表示できません - Quillmere Veilpane</source>
        <translation>Opacity Cannot Be Shown - Quillmere Veilpane</translation>
    </message>
    <message>
        <source>ログイン時に起動</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>ログイン時に起動する設定を書き込めませんでした。<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>The program could not be set to start at login.<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ログイン時に起動する設定を削除できませんでした。<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>The program could not be kept from starting at login.<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ログイン時に起動 - Quillmere Veilpane</source>
        <translation>Start at Login - Quillmere Veilpane</translation>
    </message>
    <message>
        <source>クリップボードから貼り付け</source>
        <translation>Paste from the Clipboard</translation>
    </message>
    <message>
        <source>画面の一部を貼り付け</source>
        <translation>Paste a Region of the Screen</translation>
    </message>
    <message>
        <source>閉じたポスターを元に戻す</source>
        <translation>Bring Back the Closed Poster</translation>
    </message>
    <message>
        <source>クリップボードに画像がありません。</source>
        <translation>The clipboard holds no picture.</translation>
    </message>
    <message>
        <source>画像をファイルに保存できなかったため、ポスターに貼り付けられませんでした。<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>The picture could not be kept in a file, so no poster shows it.<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>画面を取り込めませんでした。<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>The screen could not be captured.<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>画像に名前を付けて保存</source>
        <translation>Save Picture As</translation>
    </message>
    <message>
        <source>PNG 画像</source>
        <translation>PNG picture</translation>
    </message>
    <message>
        <source>JPEG 画像</source>
        <translation>JPEG picture</translation>
    </message>
    <message>
        <source>BMP 画像</source>
        <translation>BMP picture</translation>
    </message>
    <message>
        <source>WebP 画像</source>
        <translation>WebP picture</translation>
    </message>
    <message>
        <source>%1 は既にあります。<byte value="xd"/>
置き換えますか?</source>
        <translation>%1 already exists.<byte value="xd"/>
Do you want to replace it?</translation>
    </message>
    <message>
        <source>名前を付けて保存 - Quillmere Veilpane</source>
        <translation>Save As - Quillmere Veilpane</translation>
    </message>
    <message>
        <source>画像を保存できませんでした。<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>The picture could not be saved.<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>すべて隠す</source>
        <translation>Hide All</translation>
    </message>
    <message>
        <source>すべて表示</source>
        <translation>Show All</translation>
    </message>
    <message>
        <source>キー操作</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>キー操作 - Quillmere Veilpane</source>
        <translation>Keys - Quillmere Veilpane</translation>
    </message>
    <message>
        <source>キー</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>キーは選択しているポスターに、マウスの操作はポインターの下のポスターに働きます。半透明化を使用しているポスターでは、ボタンは Ctrl を押しているときだけ働きます。</source>
        <translation>Keys act on the focused poster, the mouse on the poster under the pointer. On a translucent poster the buttons work only while Ctrl is held.</translation>
    </message>
    <message>
        <source>Ctrl + 左ボタンでドラッグ</source>
        <translation>Ctrl + drag with the left button</translation>
    </message>
    <message>
        <source>ポスターを動かす</source>
        <translation>Move the poster</translation>
    </message>
    <message>
        <source>Ctrl + 右クリック、メニューキー、Shift + F10</source>
        <translation>Ctrl + right click, the Menu key, Shift + F10</translation>
    </message>
    <message>
        <source>メニューを開く</source>
        <translation>Open the menu</translation>
    </message>
    <message>
        <source>Ctrl + ホイール</source>
        <translation>Ctrl + wheel</translation>
    </message>
    <message>
        <source>透明度を 5% ずつ変える</source>
        <translation>Change the opacity in steps of 5 %</translation>
    </message>
    <message>
        <source>Ctrl + Shift + ホイール</source>
        <translation>Ctrl + Shift + wheel</translation>
    </message>
    <message>
        <source>拡大・縮小 (ポインターの下の点はそのまま)</source>
        <translation>Zoom in or out, keeping the point under the pointer</translation>
    </message>
    <message>
        <source>拡大 (5% から 800% まで)</source>
        <translation>Zoom in (5 % to 800 %)</translation>
    </message>
    <message>
        <source>縮小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>100% で表示</source>
        <translation>Show at 100 %</translation>
    </message>
    <message>
        <source>左に 90° 回転</source>
        <translation>Turn a quarter anticlockwise</translation>
    </message>
    <message>
        <source>右に 90° 回転</source>
        <translation>Turn a quarter clockwise</translation>
    </message>
    <message>
        <source>左右反転</source>
        <translation>Flip left to right</translation>
    </message>
    <message>
        <source>上下反転</source>
        <translation>Flip top to bottom</translation>
    </message>
    <message>
        <source>クリックを下のウィンドウに通す / 通さない (Ctrl を押している間はポスターを操作できる)</source>
        <translation>Let clicks through to the windows beneath, or not (while Ctrl is held the poster takes them)</translation>
    </message>
    <message>
        <source>すべてのポスターを隠す / 表示する</source>
        <translation>Hide every poster, or show them again</translation>
    </message>
    <message>
        <source>この一覧を表示</source>
        <translation>Show this list</translation>
    </message>
    <message>
        <source>画面に収まる大きさにする (100% まで)</source>
        <translation>Fit to the screen (at most 100 %)</translation>
    </message>
    <message>
        <source>画像をクリップボードにコピー</source>
        <translation>Copy the picture to the clipboard</translation>
    </message>
</context>
</TS>
