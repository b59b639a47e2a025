/*
 * Creates the main window's named actions. Each one is parented to this object's parent rather
 * than to the object itself, and its object name is set to the member's name. Some start disabled.
 * MLSender, the two tab toggles and the five theme items are checkable, and in this constructor
 * only EditorPrint gets a shortcut.
 */
#include "frame/ui/MainActions.h"

#include <QAction>
#include <QKeySequence>

MainActions::MainActions(QObject* parent)
    : QObject(parent)
{
    // Actions made without a third argument start enabled.
    MessageOpen = make("MessageOpen", QStringLiteral("メールを開く (&O)"));
    MessageSave = make("MessageSave", QStringLiteral("メールを保存する (&M)"), false);
    MailboxImport = make("MailboxImport", QStringLiteral("メールボックスの取り込み (&I)"));
    ArchiveFromImap = make("ArchiveFromImap", QStringLiteral("IMAPサーバーからアーカイブ (&A)"));
    FontBarShow = make("FontBarShow", QStringLiteral("フォントメニューバー表示 (&F)"), false);
    ButtonBarShow = make("ButtonBarShow", QStringLiteral("ボタンメニューバー表示 (&B)"), false);
    FileExit = make("FileExit", QStringLiteral("終了(&X)"));

    DBUpdate = make("DBUpdate", QStringLiteral("DB更新 (&D)"), false);
    DBConnect = make("DBConnect", QStringLiteral("DB接続 (&C)"));
    DBSelect = make("DBSelect", QStringLiteral("DB検索 (&R)"));
    DispMsgDat = make("DispMsgDat", QStringLiteral("メッセージの表示 (&M)"), false);
    ExprtMsgFile = make("ExprtMsgFile", QStringLiteral("メッセージファイルのエクスポート (&E)"), false);
    DBBackup = make("DBBackup", QStringLiteral("DBファイルのバックアップ (&B)"));
    MLSender = make("MLSender", QStringLiteral("メールの一斉送信 (&S)"));
    MLSender->setCheckable(true);

    DBFileSet = make("DBFileSet", QStringLiteral("DBファイル設定(&D)"));
    DispTAB1 = make("DispTAB1", QStringLiteral("書誌情報TAB(&T)"));
    DispTAB1->setCheckable(true);
    DispTAB3 = make("DispTAB3", QStringLiteral("パラメータ設定TAB(&A)"));
    DispTAB3->setCheckable(true);
    const QStringList themeCaptions{QStringLiteral("システム設定を使用する(&Z)"), QStringLiteral("ライト(&Y)"),
                                    QStringLiteral("ダーク (&D)"), QStringLiteral("オーロラ(&W)"),
                                    QStringLiteral("クラシック(&X)")};
    for (int i = 0; i < themeCaptions.size(); ++i) {
        // Names run Theme0 to Theme4. The temporary QByteArray lives to the end of the full
        // expression, and make copies it into the object name before then.
        QAction* a = make(QStringLiteral("Theme%1").arg(i).toLatin1().constData(), themeCaptions.at(i));
        // Independent check items: choosing one checks it at once, and a
        // declined restart unchecks it again.
        a->setCheckable(true);
        // The list order follows the captions: index 0 uses the system setting, then light, dark,
        // aurora and classic.
        Theme << a;
    }

    Hcontents = make("Hcontents", QStringLiteral("目次 (&I)"));
    Hkeyword = make("Hkeyword", QStringLiteral("キーワード(&Y)"));
    About = make("About", QStringLiteral("バージョン情報 (&V)"));

    Zoom_DecMgn = make("Zoom_DecMgn", QStringLiteral("縮小表示"), false);
    Zoom_DecMgn->setToolTip(QStringLiteral("表示倍率－"));
    Zoom_IncMgn = make("Zoom_IncMgn", QStringLiteral("拡大表示"), false);
    Zoom_IncMgn->setToolTip(QStringLiteral("表示倍率＋"));
    EditorPrint = make("EditorPrint", QStringLiteral("テキストメッセージ印刷 (&T)"));
    // Ctrl+P, which Qt maps to Command+P on macOS.
    EditorPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    SetListFontSize = make("SetListFontSize", QStringLiteral("フォントサイズ"), false);
}

QAction* MainActions::make(const char* name, const QString& caption, bool enabled)
{
    auto* action = new QAction(caption, parent());
    // Matching the member name lets the parent find each action with findChild by that name.
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}
