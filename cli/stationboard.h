#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <functional>

// A station's slots on a terminal, one line each, kept in place at the bottom: a text printed
// above them moves them down, and they are drawn again as the slots change (at most every
// 100 ms, so a busy station does not flood the terminal).
class StationBoard {
  public:
    using Writer = std::function<void(FILE*, const QString&)>;
    StationBoard(int lines, Writer write);

    void SetLine(int line, const QString& text);  // drawn soon
    void PrintAbove(FILE* stream, const QString& text);
    void Finish();  // drawn now and left on the terminal

  private:
    void Erase();
    void Draw();

    QStringList lines_;
    Writer write_;
    QTimer redraw_;
    bool drawn_ = false;
};
