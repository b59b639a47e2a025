#include "admin/ui/TDBSetFrm.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The notes are red on the desktop's own look; the modern themes give them
// their accent colour, the dark one the active caption's.
QColor noteColour(int theme)
{
    const QPalette palette = QApplication::palette();
    switch (theme) {
    case 0:
        return Qt::red;
    case 2:
        return palette.color(QPalette::Highlight);
    default:
        return palette.color(QPalette::Link);
    }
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
    grid->addWidget(HostEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("DBファイル："), this), 1, 0);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    grid->addWidget(FileEdit, 1, 1);
    BrowseButton = new QPushButton(QStringLiteral("…"), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    grid->addWidget(BrowseButton, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("サービス・ポート："), this), 2, 0);
    ServiceLabel = new QLabel(this);
    ServiceLabel->setObjectName(QStringLiteral("ServiceLabel"));
    grid->addWidget(ServiceLabel, 2, 1);
    RegisterButton = new QPushButton(QStringLiteral("登録"), this);
    RegisterButton->setObjectName(QStringLiteral("RegisterButton"));
    grid->addWidget(RegisterButton, 2, 2);

    Note1 = new QLabel(QStringLiteral("組込版DBのときは、サービスポートの登録は必要ありません"), this);
    Note2 = new QLabel(QStringLiteral("組込版DBのときは、ホスト名はブランクにする(Localhost は不可)"), this);
    for (QLabel* note : {Note1, Note2}) {
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, noteColour(theme));
        note->setPalette(palette);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    for (QPushButton* b : {CloseButton, CancelButton, OkButton})
        buttons->addWidget(b);

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(Note1);
    column->addWidget(Note2);
    column->addStretch();
    column->addLayout(buttons);
    setMinimumWidth(400);
    setFixedHeight(210);
    connect(CloseButton, &QPushButton::clicked, this, [this] { finish(Outcome::Closed); });
}

void TDBSetFrm::finish(Outcome outcome)
{
    m_outcome = outcome;
    done(outcome == Outcome::Accepted ? QDialog::Accepted : QDialog::Rejected);
}
