#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

// Phrases of business Japanese the generated Japanese bodies are made of.
// None holds the words the benchmarks plant (見積, 依頼, 請求, 議事録, 棚卸).
inline const QStringList& japaneseSentences()
{
    static const QStringList sentences{QStringLiteral("いつもお世話になっております。"),
                                       QStringLiteral("先日の打ち合わせの件ですが、"),
                                       QStringLiteral("資料を添付いたしますので"),
                                       QStringLiteral("ご確認のほどよろしくお願いいたします。"),
                                       QStringLiteral("来週の会議は予定どおり"),
                                       QStringLiteral("開催いたします。"),
                                       QStringLiteral("納期については"),
                                       QStringLiteral("改めてご連絡いたします。"),
                                       QStringLiteral("株式会社サンプル"),
                                       QStringLiteral("営業部"),
                                       QStringLiteral("お手数ですが"),
                                       QStringLiteral("ご返信ください。"),
                                       QStringLiteral("本件について"),
                                       QStringLiteral("担当者より"),
                                       QStringLiteral("製品の仕様変更に伴い、"),
                                       QStringLiteral("スケジュールを調整しました。\r\n")};
    return sentences;
}

// About `units` UTF-16 units of those phrases in random order.
inline QString japaneseBody(int units, QRandomGenerator& random)
{
    QString body;
    while (body.size() < units)
        body += japaneseSentences().at(int(random.bounded(int(japaneseSentences().size()))));
    return body;
}

// Generated English prose for the benchmarks: words drawn one by one with
// the frequencies they have in the licence texts every Debian system
// carries (about 37,000 words, 2,100 distinct), so that a body holds the
// common words, some rarer ones, and nearly every pair of letters, as
// English mail does. A word list of our own would either hold every word
// in every body or make up its frequencies.
class EnglishWords
{
public:
    explicit EnglishWords(const QString& folder = QStringLiteral("/usr/share/common-licenses"))
    {
        QHash<QString, qint64> counts;
        static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            if (info.isSymLink() || !file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = word.globalMatch(text); it.hasNext();)
                ++counts[it.next().captured().toLower()];
        }
        qint64 total = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            m_words << it.key();
            total += it.value();
            m_cumulative << total;
        }
    }

    bool isEmpty() const { return m_words.isEmpty(); }

    QString draw(QRandomGenerator& random) const
    {
        const qint64 at = qint64(random.bounded(quint64(m_cumulative.last())));
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), at);
        return m_words.at(it - m_cumulative.begin());
    }

    // About `bytes` bytes of sentences.
    QString body(int bytes, QRandomGenerator& random) const
    {
        QString body;
        int inSentence = 0;
        while (body.size() < bytes) {
            QString word = draw(random);
            if (inSentence == 0)
                word[0] = word.at(0).toUpper();
            body += word;
            if (++inSentence > 6 + int(random.bounded(10))) {
                body += QStringLiteral(".\r\n");
                inSentence = 0;
            } else {
                body += u' ';
            }
        }
        return body;
    }

private:
    QStringList m_words;
    QList<qint64> m_cumulative;
};
