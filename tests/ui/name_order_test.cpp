// The window's list order (Qt's collator) and the platform's name order, which
// tagvane-cli walks folders in, put the same names in the same order.
#include <QLocale>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/NameOrder.h"
#include "ui/qt/QtControls.h"

class NameOrderTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheWindow_data();
    void sameAsTheWindow();

private:
    std::vector<std::string> names_;
};

void NameOrderTest::sameAsTheWindow_data() {
    QTest::addColumn<QString>("locale");
    // Case, accents, the Swedish letters after "z", digits, spaces, punctuation, a leading
    // dash, a mark of a byte that is not UTF-8, and names equal but for case (kept in order).
    const std::vector<std::string> names = {
        "b.mp3", "B.mp3", "a.mp3", "Äpfel.mp3", "apfel.mp3", "zebra.mp3", "Öl.mp3", "10 x.mp3", "2 x.mp3",
        "01 Intro.mp3", "-lead.mp3", "a b.mp3", "a-b.mp3", "a_b.mp3", "ab.mp3", "\xEF\xBF\xBD.mp3", "Ça.mp3",
        "ça.mp3", "Straße.mp3", "strasse.mp3", "Ωmega.mp3", "日本.mp3", "\U0001D11E.mp3", "\uE000.mp3",
    };
    names_ = names;
    for (const char* locale : {"C", "en_US", "de_DE", "sv_SE", "fr_FR"}) {
        QTest::newRow(locale) << QString::fromLatin1(locale);
    }
}

void NameOrderTest::sameAsTheWindow() {
    QFETCH(QString, locale);
    const QByteArray name = locale.toLatin1();
    ::setenv("LC_ALL", (name + ".UTF-8").constData(), 1);
    QLocale::setDefault(QLocale(locale));
    const std::vector<std::size_t> window = QtControls::TSystem().NameOrder(names_);
    const std::vector<std::size_t> platform = Platform::NameOrder(names_);
    QStringList windowNames, platformNames;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        windowNames << QString::fromStdString(names_[window[i]]);
        platformNames << QString::fromStdString(names_[platform[i]]);
    }
    QCOMPARE(platformNames, windowNames);
}

QTEST_MAIN(NameOrderTest)
#include "name_order_test.moc"
