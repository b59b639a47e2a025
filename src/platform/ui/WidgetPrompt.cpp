#include "platform/ui/WidgetPrompt.h"

#include "base/AppInfo.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

namespace {

// A window manager cuts a title wider than its window, and a box with a
// short message is narrow: the box keeps room for the program's whole
// name beside the title bar's buttons. (QMessageBox sizes itself on show
// and ignores a minimum width; a spacer in its grid is what it honours.)
void keepTitleWhole(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int title = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle());
    const int buttons = 3 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(title + buttons + 40, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

WidgetPrompt::WidgetPrompt(QWidget* parent)
    : m_parent(parent)
{ }

Prompt::Answer WidgetPrompt::question(const QString& text, Answer defaultAnswer)
{
    QMessageBox box(QMessageBox::Question, AppInfo::Title, text, QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(defaultAnswer == Answer::Yes ? yes : no);
    keepTitleWhole(box);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

void WidgetPrompt::information(const QString& text)
{
    QMessageBox box(QMessageBox::Information, AppInfo::Title, text, QMessageBox::Ok, m_parent);
    keepTitleWhole(box);
    box.exec();
}

void WidgetPrompt::error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, AppInfo::Title, text, QMessageBox::Ok, m_parent);
    keepTitleWhole(box);
    box.exec();
}

QString WidgetPrompt::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
}

namespace {

// A typed name without an extension takes the first filter's: "(*.eml)" gives "eml".
void takeSuffixFromFilter(QFileDialog& dialog, const QString& filter)
{
    const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^)\\s;]+)\\)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(filter.section(QStringLiteral(";;"), 0, 0));
    if (match.hasMatch())
        dialog.setDefaultSuffix(match.captured(1));
}

QString chosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

// A save dialog that neither asks about overwriting nor insists on an
// existing file: the open dialog says "ファイルが見つかりません" for a new name.
QString WidgetPrompt::openOrNewFileName(const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(m_parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("選択"));
    takeSuffixFromFilter(dialog, filter);
    return chosenFile(dialog);
}

QString WidgetPrompt::saveFileName(const QString& suggestedPath, const QString& filter)
{
    QFileDialog dialog(m_parent, QString(), suggestedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    takeSuffixFromFilter(dialog, filter);
    dialog.selectFile(suggestedPath);
    return chosenFile(dialog);
}

QStringList WidgetPrompt::openFileNames(const QString& folder, const QString& filter, int* filterIndex)
{
    QFileDialog dialog(m_parent, QString(), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // A filter's second parenthesis is the pattern Qt filters by; the
    // caption before it is what the user reads.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = filter.split(QStringLiteral(";;"));
    if (filterIndex && *filterIndex >= 0 && *filterIndex < filters.size())
        dialog.selectNameFilter(filters.at(*filterIndex));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (filterIndex)
        *filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles();
}

QString WidgetPrompt::mailboxPath(const QString& folder)
{
    // A file dialog chooses either files or folders: ask which first.
    QMessageBox box(QMessageBox::Question, AppInfo::Title,
                    QStringLiteral("取り込むメールボックスを選んでください\r\n"
                                   "mbox ファイル (Thunderbird のローカルフォルダーなど) か Maildir フォルダー"),
                    QMessageBox::NoButton, m_parent);
    QPushButton* mbox = box.addButton(QStringLiteral("mbox ファイル"), QMessageBox::AcceptRole);
    QPushButton* maildir = box.addButton(QStringLiteral("Maildir フォルダー"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(mbox);
    box.exec();
    if (box.clickedButton() == mbox)
        return QFileDialog::getOpenFileName(m_parent, QStringLiteral("mbox ファイル"), folder);
    if (box.clickedButton() == maildir)
        return QFileDialog::getExistingDirectory(m_parent, QStringLiteral("Maildir フォルダー"), folder);
    return {};
}

QString WidgetPrompt::folderPath(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, folder);
}
