#pragma once

#include <QString>

// How much of one message's text a view lays out. Text layout runs on the GUI thread and grows with
// the length, so a message of megabytes would freeze the window; nobody reads that much in a bubble,
// a row or a banner. Copying and forwarding always take the whole text from the message itself.
inline constexpr qsizetype kShownTextLimit = 10'000;

// The text unchanged when it has at most `limit` UTF-16 units; otherwise its first `limit` units or
// fewer, cut at a character (grapheme) boundary so that no emoji, surrogate pair or combining mark is
// split, followed by "…".
QString boundedText(const QString &text, qsizetype limit = kShownTextLimit);
