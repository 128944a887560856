#pragma once

#include <QString>

namespace WindowCaption {

// Upper bound (exclusive) of the number drawn for each show.
constexpr int NumberRange = 150;

// "name n" when the user has a name, else "n" alone.
QString userSuffix(const QString& localUser, int number);

// The caption: the held caption, " - ", then the suffix.
QString caption(const QString& heldCaption, const QString& suffix);

// The LAN profile text: profile base, ":", then the suffix.
QString profileText(const QString& profileBase, const QString& suffix);

// A number from 0 to NumberRange - 1 from the general pseudo-random generator.
int drawNumber();

} // namespace WindowCaption
