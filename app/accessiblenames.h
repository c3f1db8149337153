#pragma once

#include <QString>

class TForm1;

// A caption as a screen reader says it: without its access key ("(&P)", "&") and without the
// colon or semicolon that ends it on screen.
QString Spoken(const QString& caption);

// Gives every edit and drop-down of the window an accessible name in the window's language,
// so a screen reader says what each one sets; nothing shown changes. A control with a label
// beside it takes the label's text; the others take their group's title, the two drop-downs
// of the serial-rate group also what each sets, the channel edits the direction and channel.
void ApplyAccessibleNames(TForm1& form, int lang);
