// labels: unit
// Masking of secrets in shown and logged texts: valid JSON, repeated names, cut and broken
// answers, JSON carried inside strings at any depth; and a fuzz run over mutated texts with
// secret pairs, in which no secret may come out whole.

#include "USecretMask.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {
// Test texts are written with ' for " (a JSON text full of escaped quotes is hard to read).
QString J(const char *text) {
  return QString::fromUtf8(text).replace(u'\'', u'"');
}

// A JSON string of the text (the way a server puts JSON into a string value).
QString quoted(const QString &text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    if (c == u'"' || c == u'\\')
      out += u'\\';
    out += c;
  }
  return out + u'"';
}
} // namespace

class tst_USecretMask : public QObject {
  Q_OBJECT

private slots:
  void secretNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("secret");
    QTest::newRow("PWD") << "PWD" << true;
    QTest::newRow("user_passw") << "user_passw" << true;
    QTest::newRow("Password") << "Password" << true;
    QTest::newRow("F_KEY_IDENT") << "F_KEY_IDENT" << true;
    QTest::newRow("hw_key") << "hw_key" << true;
    QTest::newRow("FIO") << "FIO" << false;
    QTest::newRow("PW") << "PW" << false;
  }
  void secretNames() {
    QFETCH(QString, name);
    QFETCH(bool, secret);
    QCOMPARE(IsSecretKey(name), secret);
  }

  void masked_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("no secrets: unchanged, formatting kept")
        << "{ \"action\": \"get_users\",\n  \"ID_CLIENT\": \"12\" }"
        << "{ \"action\": \"get_users\",\n  \"ID_CLIENT\": \"12\" }";
    QTest::newRow("formatting kept around a masked value")
        << "{ \"FIO\" : \"Иванов\",\n  \"PWD\" : \"aGVsbG8=\" }"
        << "{ \"FIO\" : \"Иванов\",\n  \"PWD\" : \"********\" }";
    QTest::newRow("numbers, booleans, objects and arrays as values")
        << J("{'KEY':7,'Passw':true,'HW_KEY':{'a':'b','c':[1,2]},'Key2':['x','y'],'ID':1}")
        << J("{'KEY':'********','Passw':'********','HW_KEY':'********','Key2':'********','ID':1}");
    QTest::newRow("empty and null values hide nothing")
        << J("{'PWD':'','KEY':null,'ID':'1'}") << J("{'PWD':'','KEY':null,'ID':'1'}");
    QTest::newRow("repeated name, second empty")
        << J("{'PWD':'x1','PWD':''}") << J("{'PWD':'********','PWD':''}");
    QTest::newRow("repeated name, both set") << J("{'PWD':'x1','ID':'2','PWD':'x2'}")
                                             << J("{'PWD':'********','ID':'2','PWD':'********'}");
    QTest::newRow("answer cut after a nested secret")
        << J("{'users':[{'PWD':'x1'}]") << J("{'users':[{'PWD':'********'}]");
    QTest::newRow("trailing comma")
        << J("{'users':[{'PWD':'x1',}],}") << J("{'users':[{'PWD':'********',}],}");
    QTest::newRow("cut inside the secret") << "{\"ID\":\"3\",\"KEY_IDENT\":\"QUJDREVG"
                                           << "{\"ID\":\"3\",\"KEY_IDENT\":\"********\"";
    QTest::newRow("cut inside an object under a secret name")
        << J("{'ID':'3','KEY':{'a':'QUJD") << J("{'ID':'3','KEY':'********'");
    QTest::newRow("JSON in a string value")
        << J("{'result':'200','data':'[{\\'Login\\':\\'org\\',\\'Passw\\':\\'s3\\'}]'}")
        << J("{'result':'200','data':'[{\\'Login\\':\\'org\\',\\'Passw\\':\\'********\\'}]'}");
    QTest::newRow("a cut JSON fragment in a description")
        << J("{'result':'400','description':'bad: {\\'PWD\\':\\'x1\\'','data':''}")
        << J("{'result':'400','description':'bad: {\\'PWD\\':\\'********\\'','data':''}");
    QTest::newRow("JSON in a string in a string")
        << J("{'data':") +
               quoted(J("[{'row':") + quoted(J("{'ID':'5','PWD':'x1'}")) + QStringLiteral("}]")) +
               QStringLiteral("}")
        << J("{'data':") +
               quoted(J("[{'row':") + quoted(J("{'ID':'5','PWD':'********'}")) +
                      QStringLiteral("}]")) +
               QStringLiteral("}");
    QTest::newRow("broken text with escaped JSON inside")
        << J("garbage {'data':'[{\\'PWD\\':\\'x1\\',\\'A\\':\\'b\\'}]")
        << J("garbage {'data':'[{\\'PWD\\':\\'********\\',\\'A\\':\\'b\\'}]");
    QTest::newRow("bare value in broken text") << "{\"PWD\": 12345, \"A\": 1"
                                               << "{\"PWD\": \"********\", \"A\": 1";
    QTest::newRow("free text naming a password")
        << J("{'description':'Пароль неверен, password: qwerty1'}")
        << J("{'description':'Пароль неверен, password: \\'********\\''}");
    QTest::newRow("address with a key in its query")
        << J("{'URL':'https://h/x?id=1&key=abc&b=2'}")
        << J("{'URL':'https://h/x?id=1&key=********&b=2'}");
    QTest::newRow("Base64 data with a name-like run stays")
        << J("{'data':'q9KEYz+Pwd/aa=='}") << J("{'data':'q9KEYz+Pwd/aa=='}");
    QTest::newRow("a name only escaped")
        << J("{'P\\u0057D':'x1'}") << J("{'P\\u0057D':'********'}");
    QTest::newRow("plain text") << "Не получен ответ сервера"
                                << "Не получен ответ сервера";
  }
  void masked() {
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(MaskSecrets(text), masked);
  }

  // A secret name spelt with escapes in JSON carried in strings, one to four levels down: the
  // escapes are decoded at the level the name is read at, whatever the level.
  void escapedNamesInCarriedJson_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("inner"); // the JSON at the bottom, with the secret S3CR3T
    const QString pwd = J("{'P\\u0057D':'S3CR3T'}");
    const QString all = J("{'ID':'5','\\u0050\\u0057\\u0044':'S3CR3T','A':'b'}");
    const QString lower = J("{'user_p\\u0061ssw':'S3CR3T'}");
    const QString key = J("{'rows':[{'HW_\\u004b\\u0045\\u0059':['S3CR3T',1]}]}");
    for (int depth = 1; depth <= 4; ++depth) {
      QTest::addRow("one letter escaped, depth %d", depth) << depth << pwd;
      QTest::addRow("whole name escaped, depth %d", depth) << depth << all;
      QTest::addRow("lower-case hex, depth %d", depth) << depth << lower;
      QTest::addRow("array under an escaped name, depth %d", depth) << depth << key;
    }
  }
  void escapedNamesInCarriedJson() {
    QFETCH(int, depth);
    QFETCH(QString, inner);
    QString maskedInner = inner;
    if (maskedInner.contains(J("['S3CR3T',1]")))
      maskedInner.replace(J("['S3CR3T',1]"), J("'********'"));
    else
      maskedInner.replace(QLatin1String("S3CR3T"), kSecretMask);
    QString text = inner;
    QString expected = maskedInner;
    for (int level = 0; level < depth; ++level) {
      text = J("{'data':") + quoted(text) + u'}';
      expected = J("{'data':") + quoted(expected) + u'}';
    }
    QCOMPARE(MaskSecrets(text), expected);
  }

  // Texts whose pairs cannot be told apart: only their length is shown.
  void notUnderstoodShowsTheLength_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("a quote lost before the secret's name") << J("{'A':'x,'PWD':'x1'}");
    QTest::newRow("name and value glued by a stray colon") << J("{'PWD'::'x1'}");
    QTest::newRow("an escaped quote ends the name early") << J("{'PWD\\':'x1'}");
    QTest::newRow("a quote lost before an escaped name") << J("{'A':'x,'P\\u0057D':'x1'}");
    QTest::newRow("the same in JSON carried in a string")
        << J("{'data':") + quoted(J("{'A':'x,'P\\u0057D':'x1'}")) + u'}';
  }
  void notUnderstoodShowsTheLength() {
    QFETCH(QString, text);
    const QString out = MaskSecrets(text);
    QVERIFY2(!out.contains(QLatin1String("x1")), qPrintable(out));
    QCOMPARE(out, MaskedLengthText(text));
    QVERIFY(out.contains(QString::number(text.size())));
  }

  // Templates with secret pairs at several depths, mutated the way cut, broken and tampered
  // answers are; a secret whose pair still stands in the mutated text never comes out whole.
  void fuzzNoSecretComesOutWhole() {
    struct TPair {
      QString name;
      QString secret;
      // The pair stands when the name is followed by nothing but blanks, quotes and
      // backslashes around its colon, and then the secret. A copy of the secret that a
      // mutation put elsewhere is a value of no secret pair and may stay.
      QRegularExpression standing;
    };
    QList<TPair> pairs;
    // The name as the pair is written, and as it stands in the text when the pair is carried
    // in a string (its escapes' backslashes doubled).
    auto s = [&pairs](const QString &name, QString standingName = QString()) {
      if (standingName.isEmpty())
        standingName = name;
      const QString secret = QStringLiteral("Zq%1xW").arg(pairs.size() + 10);
      pairs.append(
          {name, secret,
           QRegularExpression(QRegularExpression::escape(standingName) +
                              J("[\\s'\\\\]*:[\\s'\\\\]*") + QRegularExpression::escape(secret))});
      return J("'%1':'%2'").arg(name, secret);
    };
    QStringList templates;
    templates << u'{' + s("PWD") + J(",'FIO':'Иванов','ID':'1'}");
    templates << J("{'users':[{'ID':'1',") + s("Passw") + QStringLiteral("},{") + s("USER_PWD") +
                     J(",'ID':'2'}]}");
    templates << u'{' + s("KEY_IDENT") + u',' + s("KEY_IDENT") + J(",'A':[]}");
    templates << J("{'result':'200','data':") +
                     quoted(u'[' + QStringLiteral("{") + s("F_KEY_IDENT") + QStringLiteral("}]")) +
                     u'}';
    templates << J("{'description':'bad: ") + quoted(u'{' + s("HW_KEY")).mid(1).chopped(1) +
                     J("','x':1}");
    templates << J("{'data':") +
                     quoted(J("[{'row':") + quoted(u'{' + s("PWD") + u'}') + QStringLiteral("}]")) +
                     u'}';
    templates << QStringLiteral("garbage ") + s("Password") + QStringLiteral(" more ") +
                     s("api_key");
    templates << u'{' + s(QStringLiteral("P\\u0057D")) + J(",'ID':'1'}");
    templates << J("{'data':") +
                     quoted(J("[{'ID':'1',") +
                            s(QStringLiteral("\\u0050\\u0057\\u0044"),
                              QStringLiteral("\\\\u0050\\\\u0057\\\\u0044")) +
                            QStringLiteral("}]")) +
                     u'}';

    QRandomGenerator rng(20261217);
    const QString junk = QStringLiteral("\"\\{}[],: x");
    int checked = 0;
    for (int round = 0; round < 50000; ++round) {
      QString text = templates[int(rng.bounded(templates.size()))];
      const int edits = 1 + int(rng.bounded(3));
      for (int e = 0; e < edits && !text.isEmpty(); ++e) {
        const int at = int(rng.bounded(text.size()));
        switch (rng.bounded(5)) {
        case 0:
          text.remove(at, 1);
          break;
        case 1:
          text.insert(at, junk[int(rng.bounded(junk.size()))]);
          break;
        case 2:
          text.truncate(at);
          break;
        case 3:
          text.insert(at, text.mid(int(rng.bounded(text.size())), 1 + int(rng.bounded(8))));
          break;
        default:
          if (at + 1 < text.size())
            std::swap(text[at], text[at + 1]);
        }
      }
      const QString out = MaskSecrets(text);
      for (const TPair &p : pairs) {
        const QRegularExpression &standing = p.standing;
        const qsizetype pairsStanding = text.count(standing);
        if (pairsStanding == 0)
          continue;
        ++checked;
        QVERIFY2(out.count(p.secret) <= text.count(p.secret) - pairsStanding,
                 qPrintable(QStringLiteral("in: ") + text + QStringLiteral("\nout: ") + out));
      }
    }
    // The run tried the secrets many times over (the mutations leave most pairs standing).
    QVERIFY(checked > 10000);
  }
};

TESVAR_TEST_APPLESS_MAIN(tst_USecretMask)
#include "tst_USecretMask.moc"
