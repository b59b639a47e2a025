/*
 * Builds the archive setup dialog as a grid of host, file with a "…" button, and service port with
 * a register button, followed by two coloured notes and a row of Close, Cancel and OK. Only Close
 * ends the dialog by itself; Cancel, OK, browse and register emit signals, and the owner ends the
 * dialog through finish(). setTarget and setFilePath fill the fields, and each new path widens the
 * file field through fitPath. finish keeps the Outcome so that Closed and Cancelled, which both
 * end as Rejected, can still be told apart.
 */
#include "admin/ui/TDBSetFrm.h"

#include "base/TextContrast.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The notes are red on the desktop's own look; the modern themes give them
// their accent colour, the dark one the active caption's; each as readable
// on the look's ground as any text.
QColor noteColour(int theme)
{
    // The palette is read on each call, so the colour follows the application palette in effect
    // when the dialog is built.
    const QPalette palette = QApplication::palette();
    QColor wanted = palette.color(QPalette::Link);
    // Theme 0 uses red, theme 2 the Highlight colour, and every other number the Link colour.
    if (theme == 0)
        wanted = Qt::red;
    else if (theme == 2)
        wanted = palette.color(QPalette::Highlight);
    // The wanted colour is adjusted against the Window colour, the ground the labels are drawn on.
    return TextContrast::readableOn(wanted, palette.color(QPalette::Window));
}

} // namespace

TDBSetFrm::TDBSetFrm(int theme, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TDBSetFrm"));
    setWindowTitle(QStringLiteral("DB設定"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ホスト名："), this), 0, 0);
    HostEdit = new QLineEdit(this);
    HostEdit->setObjectName(QStringLiteral("HostEdit"));
    // The host field spans the file field's column and the "…" button's column.
    grid->addWidget(HostEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("DBファイル："), this), 1, 0);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    grid->addWidget(FileEdit, 1, 1);
    auto* browseButton = new QPushButton(QStringLiteral("…"), this);
    browseButton->setObjectName(QStringLiteral("BrowseButton"));
    grid->addWidget(browseButton, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("サービス・ポート："), this), 2, 0);
    ServiceLabel = new QLabel(this);
    ServiceLabel->setObjectName(QStringLiteral("ServiceLabel"));
    grid->addWidget(ServiceLabel, 2, 1);
    RegisterButton = new QPushButton(QStringLiteral("登録"), this);
    RegisterButton->setObjectName(QStringLiteral("RegisterButton"));
    grid->addWidget(RegisterButton, 2, 2);

    auto* note1 = new QLabel(QStringLiteral("組込版DBのときは、サービスポートの登録は必要ありません"), this);
    auto* note2 = new QLabel(QStringLiteral("組込版DBのときは、ホスト名はブランクにする(Localhost は不可)"), this);
    note1->setObjectName(QStringLiteral("Note1"));
    note2->setObjectName(QStringLiteral("Note2"));
    for (QLabel* note : {note1, note2}) {
        // Each note gets its own palette copy with only WindowText changed, so the other roles
        // stay those of the look.
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, noteColour(theme));
        note->setPalette(palette);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    auto* cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    okButton->setObjectName(QStringLiteral("OkButton"));
    // As the default button, OK is pressed by Enter in either field.
    okButton->setDefault(true);
    for (QPushButton* b : {closeButton, cancelButton, okButton})
        buttons->addWidget(b);

    // Passing this makes the column the dialog's top-level layout.
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(note1);
    column->addWidget(note2);
    column->addStretch();
    column->addLayout(buttons);
    setMinimumWidth(400);
    // As high as its contents at the desktop's font, never clipped.
    setFixedHeight(sizeHint().height());
    // Close records Outcome::Closed and ends the dialog without a signal, so the controller runs
    // neither accept nor cancel.
    connect(closeButton, &QPushButton::clicked, this, [this] { finish(Outcome::Closed); });
    // Cancel and OK only emit, and the dialog stays open until the controller calls finish.
    connect(cancelButton, &QPushButton::clicked, this, &TDBSetFrm::cancelRequested);
    connect(okButton, &QPushButton::clicked, this, &TDBSetFrm::okRequested);
    connect(browseButton, &QPushButton::clicked, this, &TDBSetFrm::browseRequested);
    connect(RegisterButton, &QPushButton::clicked, this, &TDBSetFrm::registerRequested);
}

void TDBSetFrm::setTarget(const ArchiveTarget& target)
{
    HostEdit->setText(target.host);
    // The path goes through setFilePath so that the width fit applies to targets too.
    setFilePath(target.path);
}

ArchiveTarget TDBSetFrm::target() const
{
    return ArchiveTarget{HostEdit->text(), FileEdit->text()};
}

void TDBSetFrm::setFilePath(const QString& path)
{
    FileEdit->setText(path);
    // With the cursor at 0, a field narrower than its text shows the start of the path.
    FileEdit->setCursorPosition(0);
    fitPath();
}

void TDBSetFrm::showServiceState(const QString& text, bool offerRegistration)
{
    ServiceLabel->setText(text);
    RegisterButton->setVisible(offerRegistration);
}

// A path is read from its end (the file's name) as much as from its start:
// the field widens until the whole path shows, up to what the screen holds
// beside the labels and the "…" button.
void TDBSetFrm::fitPath()
{
    const QFontMetrics metrics(FileEdit->font());
    // Three average characters are added as slack. Example: a 300 px path with 7 px characters
    // wants 321 px, and a 1920 px wide screen caps it at 1660, so the field gets 321.
    int wanted = metrics.horizontalAdvance(FileEdit->text()) + 3 * metrics.averageCharWidth();
    if (const QScreen* s = screen())
        wanted = qMin(wanted, s->availableGeometry().width() - 260);
    // qMax keeps the minimum at 0 when the available width is below 260.
    FileEdit->setMinimumWidth(qMax(wanted, 0));
    // The dialog resizes to the new minimum width; its height stays fixed.
    adjustSize();
}

void TDBSetFrm::finish(Outcome outcome)
{
    m_outcome = outcome;
    // Only Accepted ends exec() as QDialog::Accepted; callers that need to tell Closed from
    // Cancelled read outcome().
    done(outcome == Outcome::Accepted ? QDialog::Accepted : QDialog::Rejected);
}
