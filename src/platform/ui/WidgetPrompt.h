/*
 * Each method opens a modal Qt dialog over m_parent and returns what the user chose. A closed
 * dialog gives an empty string, an empty list or Cancel.
 */
#pragma once

#include "base/Prompt.h"

class QWidget;

// Message boxes with Japanese buttons ("はい"/"いいえ", "OK").
class WidgetPrompt final : public Prompt
{
public:
    explicit WidgetPrompt(QWidget* parent = nullptr);

    // Takes effect from the next dialog on; null leaves each dialog without a parent window.
    void setParent(QWidget* parent) { m_parent = parent; }

    Answer question(const QString& text, Answer defaultAnswer = Answer::Yes) override;
    void information(const QString& text) override;
    void error(const QString& text) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString openOrNewFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& suggestedPath, const QString& filter) override;
    QStringList openFileNames(const QString& folder, const QString& filter, int* filterIndex) override;
    QString mailboxPath(const QString& folder) override;
    QString folderPath(const QString& caption, const QString& folder) override;

private:
    QWidget* m_parent;
};
