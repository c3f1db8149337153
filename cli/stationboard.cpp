#include "cli/stationboard.h"

namespace {
constexpr int kRedrawMs = 100;
}  // namespace

StationBoard::StationBoard(int lines, Writer write) : write_(std::move(write)) {
    for (int i = 0; i < lines; ++i) lines_ << QString();
    redraw_.setSingleShot(true);
    redraw_.setInterval(kRedrawMs);
    QObject::connect(&redraw_, &QTimer::timeout, &redraw_, [this] { Draw(); });
}

void StationBoard::SetLine(int line, const QString& text) {
    if (line < 0 || line >= lines_.size() || lines_[line] == text) return;
    lines_[line] = text;
    if (!redraw_.isActive()) redraw_.start();
}

void StationBoard::PrintAbove(FILE* stream, const QString& text) {
    Erase();
    write_(stream, text);
    Draw();
}

void StationBoard::Finish() {
    redraw_.stop();
    Draw();
}

// Back to the board's first line, and everything below it cleared.
void StationBoard::Erase() {
    if (drawn_) write_(stdout, QStringLiteral("\033[%1A\r\033[J").arg(lines_.size()));
    drawn_ = false;
}

// Line wrap off while drawing: a line wider than the terminal is cut, so each slot takes
// exactly one line and the cursor moves above stay right.
void StationBoard::Draw() {
    Erase();
    QString text = QStringLiteral("\033[?7l");
    for (const QString& line : lines_) text += line + QStringLiteral("\033[K\n");
    write_(stdout, text + QStringLiteral("\033[?7h"));
    drawn_ = true;
}
