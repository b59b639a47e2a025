#pragma once

#include "archive/ArchiveFilter.h"
#include "archive/SearchHistory.h"
#include "archive/SearchParameters.h"

#include <QDialog>

class Prompt;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "DB検索": the search dialog. It shows the stored inputs, keeps the
// pattern histories and body keywords in their files, and on OK hands the
// filter to whoever opened it. A narrow dialog shows the dates and
// patterns; widened, the body keywords too.
class TDBSelectFrm : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { Applied, Cancelled, Closed };

    // dataFolder: where the history files are; scale: screen pixels per inch / 96.
    TDBSelectFrm(Prompt& prompt, const QString& dataFolder, double scale, int keywordJoin, QWidget* parent = nullptr);

    void setInputs(const SearchInputs& inputs);
    SearchInputs inputs() const;
    ArchiveFilter filter() const;
    Outcome outcome() const { return m_outcome; }
    bool isClosed() const { return m_closed; }
    int keywordJoin() const; // RadioGroup1's item: 0 "or 接続", 1 "and 接続"

    const PatternHistory& subjectHistory() const { return m_subjects; }
    const PatternHistory& senderHistory() const { return m_senders; }

    // Every way of closing comes here once: the histories are written.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void Button1Click();
    void build();
    void FormCreate();
    void FormClose();
    void FormResize();
    void commitTyped(QComboBox* box, PatternHistory& history);
    void commitOnLeave(QComboBox* box, PatternHistory& history);
    static void showHistory(QComboBox* box, const PatternHistory& history, const QString& text);
    PatternHistory& historyOf(QComboBox* box);
    int scaled(int pixels) const;

    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QComboBox* ComboBox1 = nullptr; // subject pattern
    QComboBox* ComboBox2 = nullptr; // sender-name pattern
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr; // "クリア"
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioOr = nullptr;
    QRadioButton* RadioAnd = nullptr;
    QCheckBox* AttachmentCheck = nullptr;    // "添付ファイルも検索"
    QCheckBox* HasAttachmentCheck = nullptr; // "添付あり"
    QPushButton* BitBtn1 = nullptr;          // OK
    QPushButton* BitBtn2 = nullptr;          // Cancel
    QPushButton* BitBtn3 = nullptr;          // Close
    QPushButton* BitBtn4 = nullptr;          // widen / narrow

    Prompt& m_prompt;
    QString m_dataFolder;
    double m_scale;
    int Width_org = 0;
    SearchInputs m_opening; // old_FromDate, old_ToDate, old_SubStr, old_SndNameStr
    PatternHistory m_subjects;
    PatternHistory m_senders;
    Outcome m_outcome = Outcome::Closed;
    bool m_closed = false;
};
