#pragma once

// Tests find a window's controls as a user does, by their place: the
// object name inside a window, panel or dialog. No class shows its widgets
// as members for the tests' sake.

#include <QObject>
#include <QtGlobal>

#include <memory>

namespace ControlsDetail {
inline const QObject* rootOf(const QObject& root)
{
    return &root;
}
inline const QObject* rootOf(const QObject* root)
{
    return root;
}
template <class T> const QObject* rootOf(const std::unique_ptr<T>& root)
{
    return root.get();
}
} // namespace ControlsDetail

// The one control of type W named `name` under `root`; a missing or an
// ambiguous name stops the test, as a wrong control would prove nothing.
template <class W, class Root> W* control(const Root& root, const char* name)
{
    const QList<W*> found = ControlsDetail::rootOf(root)->template findChildren<W*>(QLatin1String(name));
    if (found.size() != 1)
        qFatal("%d controls named %s", int(found.size()), name);
    return found.first();
}

// The one child of type W under `root`, for panels that are their own class.
template <class W, class Root> W* control(const Root& root)
{
    const QList<W*> found = ControlsDetail::rootOf(root)->template findChildren<W*>();
    if (found.size() != 1)
        qFatal("%d children of the asked type", int(found.size()));
    return found.first();
}
