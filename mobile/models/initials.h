#pragma once

#include <QString>

// The avatar letters of a person's or a conversation's name: the first user-perceived character of
// the first word, followed by that of the last word when there are two or more, upper-cased.
// A blank name gives "?".
QString initialsOf(const QString &name);
