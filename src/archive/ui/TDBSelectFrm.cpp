/*
 * Builds and runs the archive search dialog. The left pane is fixed and holds the date range, the
 * subject and sender patterns and the buttons. The right pane holds the body keywords and is
 * visible only when the dialog is wide enough. The constructor builds the widgets, loads the three
 * history files and sizes the dialog; the opener then calls setInputs, runs the dialog, and reads
 * outcome(), inputs(), filter() and keywordJoin(). The two pattern boxes keep a PatternHistory
 * each through eventFilter, and every close passes through done, which writes the history files
 * once.
 */
#include "archive/ui/TDBSelectFrm.h"

#include "archive/ArchiveTexts.h"
#include "base/Prompt.h"
#include "base/TextContrast.h"
#include "base/TextLines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// BitBtn4Click compares the button's text with kWiden to choose a direction, so FormResize must
// keep this text in step with the real width.
const QString kWiden = QStringLiteral("→");
const QString kNarrow = QStringLiteral("←");
const QString kWidenHint = QStringLiteral("本文検索 画面拡張");
const QString kNarrowHint = QStringLiteral("本文検索 画面閉じる");
const QString kWildcardHint = QStringLiteral("ワイルドカード文字：「*」　/　1文字：「?」が使えます");
const QString kAttachmentSearchHint
    = QStringLiteral("本文のキーワードを添付ファイル (PDF、Word、Excel、テキストなど) の名前と中身からも探します");
const QString kHasAttachmentHint = QStringLiteral("添付ファイルのあるメールだけを表示します");

QLabel* hintLabel(QWidget* parent)
{
    auto* label = new QLabel(kWildcardHint, parent);
    QFont font = label->font();
    // The hint is drawn at 85% of the label's normal point size.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setObjectName(QStringLiteral("WildcardHint"));
    // The look's link colour, as readable on its ground as any text.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     TextContrast::readableOn(palette.color(QPalette::Link), palette.color(QPalette::Window)));
    label->setPalette(palette);
    return label;
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(kSearchDateFormat);
    return picker;
}

QComboBox* patternBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // The history is kept by the dialog's own rules, not by the box.
    box->setInsertPolicy(QComboBox::NoInsert);
    // A full history of MaxEntries entries shows in the drop-down without scrolling.
    box->setMaxVisibleItems(PatternHistory::MaxEntries);
    // The history is offered as a list to pick from; what is typed stays
    // as typed (inline completion turned "*" into "*請求*", and OK searched
    // for that).
    auto* completer = new QCompleter(box->model(), box);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // Completion ignores case, so "seikyu" and "SEIKYU" offer the same entries.
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    box->setCompleter(completer);
    return box;
}

} // namespace

// A scale of zero or less falls back to 1.0, so scaled() never shrinks the layout to nothing.
TDBSelectFrm::TDBSelectFrm(Prompt& prompt, const QString& dataFolder, double scale, int keywordJoin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_prompt(prompt)
    , m_dataFolder(dataFolder)
    , m_scale(scale > 0 ? scale : 1.0)
{
    setObjectName(QStringLiteral("TDBSelectFrm"));
    setWindowTitle(ArchiveTexts::kSearchCaption);
    build();
    // FormCreate must follow build because it fills the boxes and the memo that build creates.
    FormCreate();
    (keywordJoin == 1 ? RadioAnd : RadioOr)->setChecked(true);
}

// The result is truncated, not rounded: at scale 1.25, scaled(354) is 442 (from 442.5).
int TDBSelectFrm::scaled(int pixels) const
{
    return int(pixels * m_scale);
}

void TDBSelectFrm::build()
{
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("SearchParameters"));
    auto* column = new QVBoxLayout(left);
    column->setSpacing(2);
    column->addWidget(new QLabel(QStringLiteral("【検索パラメータ】"), left));
    column->addWidget(new QLabel(QStringLiteral("■受信日時範囲"), left));
    auto* dates = new QHBoxLayout;
    DateTimePicker1 = datePicker(left, "DateTimePicker1");
    DateTimePicker2 = datePicker(left, "DateTimePicker2");
    dates->addWidget(DateTimePicker1);
    dates->addWidget(new QLabel(QStringLiteral("～"), left));
    dates->addWidget(DateTimePicker2);
    dates->addStretch();
    column->addLayout(dates);
    column->addWidget(new QLabel(QStringLiteral("■件名 "), left));
    ComboBox1 = patternBox(left, "ComboBox1");
    column->addWidget(ComboBox1);
    column->addWidget(hintLabel(left));
    // The filter sits with the others, visible whether the body pane is open or not.
    auto* senderRow = new QHBoxLayout;
    senderRow->addWidget(new QLabel(QStringLiteral("■送信者名"), left));
    senderRow->addStretch();
    HasAttachmentCheck = new QCheckBox(QStringLiteral("添付あり"), left);
    HasAttachmentCheck->setObjectName(QStringLiteral("HasAttachmentCheck"));
    HasAttachmentCheck->setToolTip(kHasAttachmentHint);
    senderRow->addWidget(HasAttachmentCheck);
    column->addLayout(senderRow);
    ComboBox2 = patternBox(left, "ComboBox2");
    column->addWidget(ComboBox2);
    column->addWidget(hintLabel(left));
    column->addStretch();
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), left);
    BitBtn2 = new QPushButton(QStringLiteral("キャンセル"), left);
    BitBtn3 = new QPushButton(QStringLiteral("閉じる"), left);
    BitBtn4 = new QPushButton(kWiden, left);
    BitBtn4->setToolTip(kWidenHint);
    BitBtn4->setMaximumWidth(scaled(32));
    BitBtn1->setDefault(true);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    column->addLayout(buttons);
    // The left pane is placed by hand at scaled(354) wide; FormResize places the right pane just
    // beyond it.
    left->setGeometry(0, 0, scaled(354), scaled(280));

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("BodySearch"));
    auto* body = new QVBoxLayout(right);
    body->setSpacing(2);
    body->addWidget(new QLabel(QStringLiteral("■本文"), right));
    Memo1 = new QPlainTextEdit(right);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    body->addWidget(Memo1, 1, Qt::AlignLeft);
    auto* under = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("クリア"), right);
    Button1->setObjectName(QStringLiteral("Button1"));
    RadioGroup1 = new QGroupBox(QStringLiteral("キーワード接続関数"), right);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QHBoxLayout(RadioGroup1);
    RadioOr = new QRadioButton(QStringLiteral("or 接続"), RadioGroup1);
    RadioAnd = new QRadioButton(QStringLiteral("and 接続"), RadioGroup1);
    RadioOr->setObjectName(QStringLiteral("RadioOr"));
    RadioAnd->setObjectName(QStringLiteral("RadioAnd"));
    radios->addWidget(RadioOr);
    radios->addWidget(RadioAnd);
    under->addWidget(Button1, 0, Qt::AlignBottom);
    under->addWidget(RadioGroup1);
    under->addStretch();
    body->addLayout(under);
    auto* attachments = new QHBoxLayout;
    AttachmentCheck = new QCheckBox(QStringLiteral("添付ファイルも検索"), right);
    AttachmentCheck->setObjectName(QStringLiteral("AttachmentCheck"));
    AttachmentCheck->setToolTip(kAttachmentSearchHint);
    attachments->addWidget(AttachmentCheck);
    attachments->addStretch();
    body->addLayout(attachments);

    // With autoDefault off, a focused button never takes over as default, so Enter outside the
    // pattern boxes presses only OK.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, Button1})
        b->setAutoDefault(false);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    connect(BitBtn1, &QPushButton::clicked, this, &TDBSelectFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDBSelectFrm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        // Closed, unlike Cancel, keeps the edited inputs; the opener still stores them but runs no
        // search.
        m_outcome = Outcome::Closed;
        reject();
    });
    connect(BitBtn4, &QPushButton::clicked, this, &TDBSelectFrm::BitBtn4Click);
    connect(Button1, &QPushButton::clicked, this, &TDBSelectFrm::Button1Click);
    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        // The line edit gets the key presses and double-clicks, while focus-out is judged on the
        // box itself, so both need the filter.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, box](int index) {
            // Picking an entry from the list tells the history which index was chosen.
            historyOf(box).pick(index); // CloseUp
        });
    }
    // Only the width can change; the height stays fixed at scaled(280).
    setFixedHeight(scaled(280));
    setMinimumWidth(scaled(354));
}

void TDBSelectFrm::FormCreate()
{
    const QDir folder(m_dataFolder);
    m_subjects.entries = readHistoryFile(folder.filePath(kSubjectHistoryFile));
    m_senders.entries = readHistoryFile(folder.filePath(kSenderHistoryFile));
    // Each box opens with its history's first entry as its text; an empty history gives an empty
    // text.
    showHistory(ComboBox1, m_subjects, m_subjects.entries.value(0));
    showHistory(ComboBox2, m_senders, m_senders.entries.value(0));
    Memo1->setPlainText(readHistoryFile(folder.filePath(kBodyKeywordsFile)).join(u'\n'));
    // Body keywords left from the last run open the dialog wide. At scale 1 it is 708 wide with
    // Width_org 354; otherwise 354 with Width_org 354. Either way Width_org is the narrow width.
    const bool wide = !Memo1->toPlainText().trimmed().isEmpty();
    const int width = wide ? scaled(708) : scaled(354);
    Width_org = wide ? width / 2 : width;
    resize(width, scaled(280));
    // The dialog is not shown yet, so the panes are laid out here directly.
    FormResize();
}

void TDBSelectFrm::setInputs(const SearchInputs& inputs)
{
    // m_opening is what Cancel restores.
    m_opening = inputs;
    DateTimePicker1->setDate(inputs.from);
    DateTimePicker2->setDate(inputs.to);
    ComboBox1->setEditText(inputs.subject);
    ComboBox2->setEditText(inputs.sender);
    AttachmentCheck->setChecked(inputs.attachments);
    HasAttachmentCheck->setChecked(inputs.hasAttachment);
}

SearchInputs TDBSelectFrm::inputs() const
{
    // The fields go in the same order as setInputs reads them: from, to, subject, sender, search
    // in attachments, has attachment.
    return SearchInputs{DateTimePicker1->date(),  DateTimePicker2->date(),      ComboBox1->currentText(),
                        ComboBox2->currentText(), AttachmentCheck->isChecked(), HasAttachmentCheck->isChecked()};
}

ArchiveFilter TDBSelectFrm::filter() const
{
    ArchiveFilter filter;
    filter.from = DateTimePicker1->date();
    filter.to = DateTimePicker2->date();
    filter.subject = ComboBox1->currentText();
    filter.sender = ComboBox2->currentText();
    // A memo holding only blanks gives no body lines, so no body search is made.
    if (!Memo1->toPlainText().trimmed().isEmpty())
        filter.bodyLines = splitTextLines(Memo1->toPlainText());
    filter.allBodyLines = RadioAnd->isChecked();
    filter.bodyInAttachments = AttachmentCheck->isChecked();
    filter.hasAttachment = HasAttachmentCheck->isChecked();
    return filter;
}

int TDBSelectFrm::keywordJoin() const
{
    return RadioAnd->isChecked() ? 1 : 0;
}

void TDBSelectFrm::BitBtn1Click()
{
    // Reversed dates are not searched. The user is told, the range is reset to one month before
    // today through today, and the dialog still closes, with outcome Closed.
    if (filter().datesReversed()) {
        m_prompt.information(ArchiveTexts::kDatesReversed);
        const QDate today = QDate::currentDate();
        DateTimePicker2->setDate(today);
        DateTimePicker1->setDate(ArchiveSearch::monthBefore(today));
        m_outcome = Outcome::Closed;
    } else {
        m_outcome = Outcome::Applied;
    }
    accept();
}

void TDBSelectFrm::BitBtn2Click()
{
    // Putting the opening inputs back makes the opener store the same parameters it read.
    setInputs(m_opening);
    m_outcome = Outcome::Cancelled;
    reject();
}

void TDBSelectFrm::BitBtn4Click()
{
    if (BitBtn4->text() == kWiden) {
        // Widening doubles the narrow width: 354 becomes 708 at scale 1.
        resize(2 * Width_org, height());
        BitBtn4->setText(kNarrow);
        BitBtn4->setToolTip(kNarrowHint);
    } else {
        // At scale 1, Width_org/2 is 177, below the minimum width of 354, so narrowing returns to
        // 354.
        resize(qMax(Width_org / 2, minimumWidth()), height());
        BitBtn4->setText(kWiden);
        BitBtn4->setToolTip(kWidenHint);
    }
    // A dialog not shown yet gets its resize event only when shown.
    FormResize();
}

void TDBSelectFrm::Button1Click()
{
    Memo1->clear();
}

void TDBSelectFrm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TDBSelectFrm::FormResize()
{
    // The body pane is found by the object name build gave it.
    QWidget* right = findChild<QWidget*>(QStringLiteral("BodySearch"));
    const int w = width();
    // Below scaled(480) the body controls are hidden. At width 708 and scale 1, the pane spans 354
    // and the memo 300.
    const bool bodyShown = w >= scaled(480);
    for (QWidget* control :
         {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Memo1), static_cast<QWidget*>(RadioGroup1)})
        control->setVisible(bodyShown);
    right->setVisible(bodyShown);
    if (bodyShown) {
        right->setGeometry(scaled(354), 0, w - scaled(354), height());
        Memo1->setFixedWidth(qMax(0, w - scaled(408)));
    }
    // The button's text follows the actual width, so dragging the border also switches it; while
    // Width_org is still 0 it stays as widen.
    const bool widened = Width_org > 50 && w > Width_org + 1;
    BitBtn4->setText(widened ? kNarrow : kWiden);
    BitBtn4->setToolTip(widened ? kNarrowHint : kWidenHint);
}

PatternHistory& TDBSelectFrm::historyOf(QComboBox* box)
{
    // Any box other than ComboBox1 maps to the sender history.
    return box == ComboBox1 ? m_subjects : m_senders;
}

void TDBSelectFrm::showHistory(QComboBox* box, const PatternHistory& history, const QString& text)
{
    // Signals are blocked so that clearing and refilling the box does not fire activated and pick
    // an index by mistake.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(history.entries);
    box->setEditText(text);
}

void TDBSelectFrm::commitTyped(QComboBox* box, PatternHistory& history)
{
    // The history decides what text the box shows after the commit.
    showHistory(box, history, history.commitTyped(box->currentText()));
}

void TDBSelectFrm::commitOnLeave(QComboBox* box, PatternHistory& history)
{
    const QString text = box->currentText();
    // An empty box commits nothing and leaves the history unchanged.
    if (text.isEmpty())
        return;
    history.commitOnLeave(text);
    showHistory(box, history, text);
}

bool TDBSelectFrm::eventFilter(QObject* watched, QEvent* event)
{
    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        if (watched != box && watched != box->lineEdit())
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitTyped(box, historyOf(box));
                // The key is consumed, so neither the box nor the default OK button sees it.
                return true; // Enter commits the pattern; it does not press OK
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            commitTyped(box, historyOf(box));
        } else if (event->type() == QEvent::FocusOut && watched == box
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            commitOnLeave(box, historyOf(box));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDBSelectFrm::done(int result)
{
    // m_closed keeps the files from being written twice when done runs more than once.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TDBSelectFrm::FormClose()
{
    const QDir folder(m_dataFolder);
    writeHistoryFile(folder.filePath(kSubjectHistoryFile), m_subjects.entries);
    writeHistoryFile(folder.filePath(kSenderHistoryFile), m_senders.entries);
    // The memo's lines are saved as the body keywords; the next FormCreate reads them back and
    // opens the dialog wide if any are non-blank.
    writeHistoryFile(folder.filePath(kBodyKeywordsFile), splitTextLines(Memo1->toPlainText()));
}
