#pragma once

#include <QString>

// Texts that are the same in every interface language, each written here once.
namespace FixedText {
inline const QString OpenErrorPrefix = QStringLiteral("错误类型: ");  // before a port's cause
inline const QString ChooseFirst = QStringLiteral("请选择");  // a setting sent with none chosen
inline const QString Send = QStringLiteral("发送");           // the air change's idle caption
inline const QString Stop = QStringLiteral("停止");           // its caption while it runs
inline const QString StopAirChangeFirst = QStringLiteral("请停止空中改信道!!!");
inline const QString About = QStringLiteral("Beta Ver:4.01");
}  // namespace FixedText
