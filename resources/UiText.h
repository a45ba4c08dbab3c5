#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// Every text the user sees. Each is written in Japanese, the program's own
// language, inside a translate call with the context "UiText", and the
// translation installed for the user's language (resources/Language.h)
// supplies the other languages. Add new texts the same way; lupdate (the
// update_translations target) then adds them to translations/veilpane_en.ts
// for their English.
namespace qv::text
{

// The product's name, the same in every language.
inline QString appTitle()
{
    return QStringLiteral("Quillmere Veilpane");
}

// Messages.
inline QString posterLimit()
{
    return QCoreApplication::translate("UiText", "ポスターを貼ることの出来る数は255枚までです");
}
inline QString posterLimitTitle()
{
    return QCoreApplication::translate("UiText", "ポスター数の上限 - Quillmere Veilpane");
}
inline QString lowOpacity()
{
    return QCoreApplication::translate(
        "UiText", "前回終了時の透明度が2%以下になっています。画像が認識不可能になってしまう可能性があります"
                  "\r\n自動的に10%に設定します。");
}
inline QString openFailed()
{
    return QCoreApplication::translate("UiText", "ファイルが見つからないか、無効なファイルです");
}
// A picture that needs more memory than is left in the posters' memory
// budget (in MB).
inline QString pictureTooLarge(qint64 budgetMB, qint64 leftMB)
{
    return QCoreApplication::translate(
               "UiText", "画像が大きすぎて開けません。\r\nポスターの画像が使えるメモリは合わせて %1 MB "
                         "までで、残りは %2 MB です。")
        .arg(budgetMB)
        .arg(leftMB);
}
inline QString chosenFileMissing()
{
    return QCoreApplication::translate("UiText", "ファイルが見つからないか無効なファイルです");
}
inline QString storeNotSaved(const QString &reason)
{
    return QCoreApplication::translate(
               "UiText",
               "ポスターの情報を保存できませんでした。前回保存した内容はそのまま残っています。\r\n\r\n") +
           reason;
}
inline QString storeNotSavedTitle()
{
    return QCoreApplication::translate("UiText", "保存できません - Quillmere Veilpane");
}

// The open-file dialog.
inline QString openDialogTitle()
{
    return QCoreApplication::translate("UiText", "画像ファイルを開く");
}
inline QString jpegFilter()
{
    return QCoreApplication::translate("UiText", "JPEG ファイル (*.jpg,*.jpeg)");
}
inline QString bitmapFilter()
{
    return QCoreApplication::translate("UiText", "ビットマップファイル (*.bmp)");
}

// Captions written while the program runs.
// The about menu's first item: the major and minor version, then the revision.
inline QString versionCaption()
{
    return QCoreApplication::translate("UiText", "Quillmere Veilpane Version %1.%2 Revision %3");
}
inline QString posterCountCaption()
{
    return QCoreApplication::translate("UiText", "表示されているのポスターの数: ");
}
inline QString posterNumberCaption()
{
    return QCoreApplication::translate("UiText", "現在のポスターの番号: ");
}

// The transparency dialog.
inline QString transparencyDialogTitle()
{
    return QCoreApplication::translate("UiText", "透明度の設定 - Quillmere Veilpane");
}
inline QString opacityLabel()
{
    return QCoreApplication::translate("UiText", "透明度の設定(&L) :");
}
inline QString realTimeOpacity()
{
    return QCoreApplication::translate("UiText", "設定時、表示している画像の透明度も変える(&R)");
}
inline QString cancelButton()
{
    return QCoreApplication::translate("UiText", "キャンセル");
}
inline QString okButton()
{
    return QCoreApplication::translate("UiText", "更新");
}

// The tray icon's menu, using the poster menu's captions for shared commands.
inline QString trayNewPoster()
{
    return QCoreApplication::translate("UiText", "新しいポスターを開く(&A)");
}
inline QString trayRaiseAll()
{
    return QCoreApplication::translate("UiText", "すべてのポスターを手前に表示(&F)");
}
inline QString trayOpenPicture()
{
    return QCoreApplication::translate("UiText", "ファイルを新しいポスターで開く(&O)");
}
inline QString trayExit()
{
    return QCoreApplication::translate("UiText", "Quillmere Veilpane の終了(&X)");
}
// The tray menu's items that hide all posters or show them again, and the
// one that opens the key list.
inline QString trayHideAll()
{
    return QCoreApplication::translate("UiText", "すべて隠す");
}
inline QString trayShowAll()
{
    return QCoreApplication::translate("UiText", "すべて表示");
}
inline QString trayKeyList()
{
    return QCoreApplication::translate("UiText", "キー操作");
}

// The window that lists the keys and gestures: its title, the headings of
// its two columns, and a row for each gesture and key.
inline QString keyListTitle()
{
    return QCoreApplication::translate("UiText", "キー操作 - Quillmere Veilpane");
}
inline QString keyListKeyHeading()
{
    return QCoreApplication::translate("UiText", "キー");
}
inline QString keyListActionHeading()
{
    return QCoreApplication::translate("UiText", "操作");
}
inline QString keyListNote()
{
    return QCoreApplication::translate(
        "UiText", "キーは選択しているポスターに、マウスの操作はポインターの下のポスターに働きます。"
                  "半透明化を使用しているポスターでは、ボタンは Ctrl を押しているときだけ働きます。");
}
inline QString gestureDrag()
{
    return QCoreApplication::translate("UiText", "Ctrl + 左ボタンでドラッグ");
}
inline QString gestureDragAction()
{
    return QCoreApplication::translate("UiText", "ポスターを動かす");
}
inline QString gestureMenu()
{
    return QCoreApplication::translate("UiText", "Ctrl + 右クリック、メニューキー、Shift + F10");
}
inline QString gestureMenuAction()
{
    return QCoreApplication::translate("UiText", "メニューを開く");
}
inline QString gestureOpacity()
{
    return QCoreApplication::translate("UiText", "Ctrl + ホイール");
}
inline QString gestureOpacityAction()
{
    return QCoreApplication::translate("UiText", "透明度を 5% ずつ変える");
}
inline QString gestureZoom()
{
    return QCoreApplication::translate("UiText", "Ctrl + Shift + ホイール");
}
inline QString gestureZoomAction()
{
    return QCoreApplication::translate("UiText", "拡大・縮小 (ポインターの下の点はそのまま)");
}
inline QString zoomInAction()
{
    return QCoreApplication::translate("UiText", "拡大 (5% から 800% まで)");
}
inline QString zoomOutAction()
{
    return QCoreApplication::translate("UiText", "縮小");
}
inline QString actualSizeAction()
{
    return QCoreApplication::translate("UiText", "100% で表示");
}
inline QString fitAction()
{
    return QCoreApplication::translate("UiText", "画面に収まる大きさにする (100% まで)");
}
inline QString turnAnticlockwiseAction()
{
    return QCoreApplication::translate("UiText", "左に 90° 回転");
}
inline QString turnClockwiseAction()
{
    return QCoreApplication::translate("UiText", "右に 90° 回転");
}
inline QString flipLeftToRightAction()
{
    return QCoreApplication::translate("UiText", "左右反転");
}
inline QString flipTopToBottomAction()
{
    return QCoreApplication::translate("UiText", "上下反転");
}
inline QString clickThroughAction()
{
    return QCoreApplication::translate(
        "UiText", "クリックを下のウィンドウに通す / 通さない (Ctrl を押している間はポスターを操作できる)");
}
inline QString hideAllAction()
{
    return QCoreApplication::translate("UiText", "すべてのポスターを隠す / 表示する");
}
inline QString keyListAction()
{
    return QCoreApplication::translate("UiText", "この一覧を表示");
}
inline QString copyAction()
{
    return QCoreApplication::translate("UiText", "画像をクリップボードにコピー");
}

// The tray menu's switch for the autostart entry, and its failure message
// (followed by the reason in the program's own words).
inline QString trayAutostart()
{
    return QCoreApplication::translate("UiText", "ログイン時に起動");
}
inline QString autostartNotWritten(const QString &reason)
{
    return QCoreApplication::translate("UiText", "ログイン時に起動する設定を書き込めませんでした。\r\n\r\n") +
           reason;
}
inline QString autostartNotRemoved(const QString &reason)
{
    return QCoreApplication::translate("UiText", "ログイン時に起動する設定を削除できませんでした。\r\n\r\n") +
           reason;
}
inline QString autostartFailedTitle()
{
    return QCoreApplication::translate("UiText", "ログイン時に起動 - Quillmere Veilpane");
}

// The open-file dialog's filter of every picture format the program reads,
// named with their patterns ("*.png", ...).
inline QString allPicturesFilter(const QStringList &patterns)
{
    return QCoreApplication::translate("UiText", "すべての画像ファイル (%1)")
        .arg(patterns.join(QLatin1Char(',')));
}

// The tray menu's items that add pictures: a paste, a capture, and the
// poster closed last.
inline QString trayPaste()
{
    return QCoreApplication::translate("UiText", "クリップボードから貼り付け");
}
inline QString trayCapture()
{
    return QCoreApplication::translate("UiText", "画面の一部を貼り付け");
}
inline QString trayReopenClosed()
{
    return QCoreApplication::translate("UiText", "閉じたポスターを元に戻す");
}

// A paste that finds no picture on the clipboard.
inline QString nothingToPaste()
{
    return QCoreApplication::translate("UiText", "クリップボードに画像がありません。");
}
// A paste or capture whose file could not be written, so no poster shows it
// (followed by the reason in the program's own words).
inline QString pictureNotKept(const QString &reason)
{
    return QCoreApplication::translate(
               "UiText",
               "画像をファイルに保存できなかったため、ポスターに貼り付けられませんでした。\r\n\r\n") +
           reason;
}
// The screens could not be read for a capture.
inline QString captureFailed(const QString &reason)
{
    return QCoreApplication::translate("UiText", "画面を取り込めませんでした。\r\n\r\n") + reason;
}

// The save-as dialog, its filters, the question before a file is replaced
// and the failure message.
inline QString saveDialogTitle()
{
    return QCoreApplication::translate("UiText", "画像に名前を付けて保存");
}
inline QString pngFilter()
{
    return QCoreApplication::translate("UiText", "PNG 画像");
}
inline QString jpegPictureFilter()
{
    return QCoreApplication::translate("UiText", "JPEG 画像");
}
inline QString bmpFilter()
{
    return QCoreApplication::translate("UiText", "BMP 画像");
}
inline QString webpFilter()
{
    return QCoreApplication::translate("UiText", "WebP 画像");
}
inline QString replaceFile(const QString &name)
{
    return QCoreApplication::translate("UiText", "%1 は既にあります。\r\n置き換えますか?").arg(name);
}
inline QString replaceFileTitle()
{
    return QCoreApplication::translate("UiText", "名前を付けて保存 - Quillmere Veilpane");
}
inline QString pictureNotSaved(const QString &reason)
{
    return QCoreApplication::translate("UiText", "画像を保存できませんでした。\r\n\r\n") + reason;
}

// An opacity that has no effect because no compositor runs.
inline QString noCompositor()
{
    return QCoreApplication::translate(
        "UiText", "コンポジットマネージャーが動作していないため、透明度は表示されません。\r\n"
                  "設定した透明度は保たれ、コンポジットマネージャー (picom など) を起動すると反映されます。");
}
inline QString noCompositorTitle()
{
    return QCoreApplication::translate("UiText", "透明度を表示できません - Quillmere Veilpane");
}

} // namespace qv::text
