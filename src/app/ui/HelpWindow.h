#pragma once

#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QTabWidget;
class QTextBrowser;

// The program's own help, built with Qt's help tools at compile time
// (help/tallowin.qhc beside the program), shown with a table of contents
// ("目次") and a keyword index ("キーワード").
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(const QString& collectionFile, QWidget* parent = nullptr);

    // False when the help files could not be read; the reason then.
    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }

    void showContents(); // Hcontents
    void showIndex();    // Hkeyword
    // Narrows the keyword index to words starting with the text, and shows
    // the first match's page. False when there is none.
    bool findKeyword(const QString& text);
    QUrl currentPage() const;
    QString currentText() const;

private:
    QTabWidget* Navigation = nullptr;
    QLineEdit* KeywordField = nullptr;

    void open(const QUrl& url);
    // Shows the window with a navigation tab current (0 contents, 1 index)
    // and the start page when none is shown yet.
    void showAtTab(int tab);

    QHelpEngine* m_engine = nullptr;
    QTextBrowser* m_page = nullptr;
    bool m_ready = false;
    bool m_indexReady = false;
    QString m_error;
};
