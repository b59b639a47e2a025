/*
 * Each dialog method records what it was asked to show, then takes the next prepared answer from
 * its own queue. An empty queue stands for a dismissed dialog and yields Cancel, an empty string
 * or an empty list.
 */
#include "support/RecordingPrompt.h"

Prompt::Answer RecordingPrompt::question(const QString& text, Answer defaultAnswer)
{
    questions << text;
    defaults << defaultAnswer;
    // Answers are taken front first, so the nth question gets the nth queued answer; a third
    // question with only two queued answers returns Cancel.
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
}

void RecordingPrompt::information(const QString& text)
{
    informations << text;
}

void RecordingPrompt::error(const QString& text)
{
    errors << text;
}

QString RecordingPrompt::openFileName(const QString& caption, const QString&, const QString& filter)
{
    fileDialogs << caption + QStringLiteral(" | ") + filter;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString RecordingPrompt::saveFileName(const QString& suggestedPath, const QString& filter)
{
    saveSuggestions << suggestedPath;
    saveFilters << filter;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

QStringList RecordingPrompt::openFileNames(const QString& folder, const QString& filter, int* filterIndex)
{
    fileDialogs << folder + QStringLiteral(" | ") + filter;
    // A null filterIndex records nothing and leaves filterChoices untouched. Otherwise the
    // starting index is logged before any queued choice overwrites it.
    if (filterIndex) {
        filterShown << *filterIndex;
        if (!filterChoices.isEmpty())
            *filterIndex = filterChoices.takeFirst();
    }
    return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
}

QString RecordingPrompt::mailboxPath(const QString&)
{
    return mailboxAnswers.isEmpty() ? QString() : mailboxAnswers.takeFirst();
}

QString RecordingPrompt::folderPath(const QString& caption, const QString&)
{
    fileDialogs << caption;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}
