#pragma once

#include <QList>
#include <QtGlobal>

// A set of 32-bit grams for telling each body's distinct grams from their
// repeats as they are cut, without sorting them: sorting every body's
// grams took a tenth of an import's time. Open addressing in a table of a
// power of two kept at most half full; slots are marked with a generation
// number, so that starting the next body never clears the table.
class GramSet
{
public:
    // Empties the set.
    void clear();
    // True when the gram was not in the set yet.
    bool insert(quint32 gram);

private:
    void grow();

    QList<quint32> m_keys;
    QList<quint32> m_marks; // the generation a slot was filled in
    quint32 m_generation = 0;
    qsizetype m_count = 0;
};
