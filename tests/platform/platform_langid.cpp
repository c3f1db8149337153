/*
 * Checks how locale names map to numeric language ids, and which environment variable decides the
 * system default. The data functions supply rows of input and expected id, and the paired test
 * functions compare each row with LangIdFromLocaleName or SystemDefaultLangId. QtTest calls init
 * and cleanup around every row, so each row starts with the three locale variables unset and the
 * caller's environment comes back afterwards. An id of 0 stands for a locale that has no mapping.
 */
#include <QtTest>

#include "platform/langid.h"

class PlatformLangIdTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void fromLocaleName_data();
    void fromLocaleName();
    void systemDefaultTakesFirstSetVariable_data();
    void systemDefaultTakesFirstSetVariable();

  private:
    // Holds just the variables that were set before the row ran. A missing entry means "was
    // unset", which cleanup must restore differently from an empty value.
    QHash<QByteArray, QByteArray> saved_;
};

namespace {
const QByteArrayList kVariables{"LC_ALL", "LC_MESSAGES", "LANG"};
}

void PlatformLangIdTest::init() {
    for (const QByteArray& name : kVariables) {
        if (qEnvironmentVariableIsSet(name.constData())) saved_[name] = qgetenv(name.constData());
        qunsetenv(name.constData());
    }
}

void PlatformLangIdTest::cleanup() {
    for (const QByteArray& name : kVariables) {
        if (saved_.contains(name))
            qputenv(name.constData(), saved_[name]);
        else
            qunsetenv(name.constData());
    }
    // Emptied so that a value saved for one row cannot be put back after a later one.
    saved_.clear();
}

void PlatformLangIdTest::fromLocaleName_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    QTest::newRow("zh_CN with codeset") << "zh_CN.UTF-8" << 2052;
    QTest::newRow("zh_CN GB18030") << "zh_CN.GB18030" << 2052;
    QTest::newRow("zh_CN bare") << "zh_CN" << 2052;
    QTest::newRow("zh_SG") << "zh_SG.UTF-8" << 4100;
    QTest::newRow("zh_TW") << "zh_TW.UTF-8" << 1028;
    QTest::newRow("zh_TW Big5") << "zh_TW.Big5" << 1028;
    QTest::newRow("zh_HK") << "zh_HK" << 3076;
    QTest::newRow("zh_MO") << "zh_MO.UTF-8" << 5124;
    QTest::newRow("en_US") << "en_US.UTF-8" << 1033;
    QTest::newRow("en_GB") << "en_GB.UTF-8" << 2057;
    QTest::newRow("modifier") << "en_GB.UTF-8@euro" << 2057;
    QTest::newRow("modifier without codeset") << "zh_CN@pinyin" << 2052;
    QTest::newRow("other case") << "ZH_cn.utf8" << 2052;
    // English maps by exact territory: US and GB have ids, while AU yields 0 instead of falling
    // back to a general English id.
    QTest::newRow("other English") << "en_AU.UTF-8" << 0;
    QTest::newRow("other language") << "de_DE.UTF-8" << 0;
    QTest::newRow("language only") << "zh" << 0;
    QTest::newRow("C") << "C" << 0;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << 0;
    QTest::newRow("POSIX") << "POSIX" << 0;
    QTest::newRow("empty") << "" << 0;
    // The territory must end where the name ends or at a "." or "@". A bare prefix test would take
    // "zh_CNX" for zh_CN and return 2052.
    QTest::newRow("territory with more after it") << "zh_CNX" << 0;
}

void PlatformLangIdTest::fromLocaleName() {
    QFETCH(QString, locale);
    QFETCH(int, id);
    QCOMPARE(int(LangIdFromLocaleName(locale)), id);
}

void PlatformLangIdTest::systemDefaultTakesFirstSetVariable_data() {
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("id");
    // A null value leaves the variable unset; an empty one sets it to "".
    QTest::newRow("all three, LC_ALL wins")
        << QByteArray("zh_TW.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("zh_CN.UTF-8")
        << 1028;
    QTest::newRow("LC_MESSAGES before LANG")
        << QByteArray() << QByteArray("zh_HK.UTF-8") << QByteArray("en_GB.UTF-8") << 3076;
    QTest::newRow("LANG alone") << QByteArray() << QByteArray() << QByteArray("zh_SG.UTF-8")
                                << 4100;
    QTest::newRow("empty LC_ALL is skipped")
        << QByteArray("") << QByteArray() << QByteArray("en_US.UTF-8") << 1033;
    QTest::newRow("empty LC_MESSAGES is skipped")
        << QByteArray() << QByteArray("") << QByteArray("zh_MO.UTF-8") << 5124;
    // The search stops at the first non-empty variable. "C" maps to 0, and LANG is not consulted
    // although it would give 2052.
    QTest::newRow("first set decides, even if unknown")
        << QByteArray("C") << QByteArray() << QByteArray("zh_CN.UTF-8") << 0;
    QTest::newRow("none set") << QByteArray() << QByteArray() << QByteArray() << 0;
}

void PlatformLangIdTest::systemDefaultTakesFirstSetVariable() {
#ifdef Q_OS_WIN
    QSKIP("Windows asks the system, not the environment");
#endif
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(int, id);
    // Same order as kVariables, because the loop pairs the two lists by index.
    const QList<QByteArray> values{lcAll, lcMessages, lang};
    for (int i = 0; i < kVariables.size(); ++i)
        if (!values[i].isNull()) qputenv(kVariables[i].constData(), values[i]);
    QCOMPARE(int(SystemDefaultLangId()), id);
    // The SystemLangIdSource object must agree with the free function under the same environment.
    SystemLangIdSource source;
    QCOMPARE(int(source.LangId()), id);
}

QTEST_APPLESS_MAIN(PlatformLangIdTest)
#include "platform_langid.moc"
