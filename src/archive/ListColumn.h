#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

class QCollator;

// The texts of one column of the archive list, held compactly: each
// distinct text once, in blocks that never move, and for each record the
// number of its text. One QString per cell costs five to six times the
// text itself on a list of 100,000 rows; this costs about its UTF-16 size,
// and a column of few distinct values (the account, the receiver) almost
// nothing.
class ListColumn
{
public:
    void clear();
    // The next record's text.
    void append(QStringView text);
    // Drops what loading needed to find texts already held.
    void finishLoading();

    qsizetype size() const { return m_ofRecord.size(); }
    QStringView at(qsizetype record) const { return text(m_ofRecord.at(record)); }
    quint32 textOf(qsizetype record) const { return m_ofRecord.at(record); }

    // For each distinct text (by textOf), its place in the collator's order;
    // texts the collator holds equal share a place.
    QList<quint32> ranks(const QCollator& collator) const;

private:
    struct Span
    {
        quint32 block = 0;
        quint16 offset = 0;
        quint16 length = 0;
    };
    static constexpr qsizetype kBlockChars = 1 << 15;

    QStringView text(quint32 index) const;
    quint32 store(QStringView text);
    QList<quint32> orderByKeys(const QCollator& collator) const;
    QList<quint32> placesAlong(const QList<quint32>& order, const QCollator& collator) const;

    QList<QString> m_blocks; // reserved once, appended to within the reserve: never moved
    QList<Span> m_texts;
    QList<quint32> m_ofRecord;
    QHash<QStringView, quint32> m_lookup; // while loading and while sharing pays
    bool m_sharing = true;
};
