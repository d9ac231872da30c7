// The ciphers on the text of one stored row. The row cipher runs on every row of every
// replicated table, in both directions; the target on one core is 50,000 enciphered and
// deciphered pairs of a 1 KB text a second (BM_RowEncryptDecryptPair at 20 us or less).
#include "UCiphers.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// A compact JSON object of string pairs, Cyrillic and digits, as the replicated tables hold,
// of 1024 bytes in UTF-8.
QString rowJson() {
  QString json = QStringLiteral("{\"ID\":\"104577\",\"NAME\":\"Здания жилые многоквартирные\"");
  for (int i = 0; json.toUtf8().size() < 1000; ++i)
    json += QStringLiteral(",\"P%1\":\"Значение %2,75\"").arg(i).arg(i * 37);
  json += QLatin1Char('}');
  const qsizetype pad = 1024 - json.toUtf8().size();
  json.insert(json.size() - 1, QStringLiteral(",\"X\":\"%1\"").arg(QString(pad - 7, 'x')));
  return json;
}

const QString kAppKey = QString::fromLatin1(QByteArray("0123456789ABCDEF").toBase64());
const QString kClientKey = QString::fromLatin1(QByteArray("ClientKeyIdent16").toBase64());

void setBytes(benchmark::State &state, const QString &text, int perIteration) {
  state.SetBytesProcessed(state.iterations() * text.toUtf8().size() * perIteration);
}

void BM_RC4EncryptText(benchmark::State &state) {
  const QString text = rowJson();
  for (auto _ : state)
    benchmark::DoNotOptimize(RC4EncryptText(text, kAppKey));
  setBytes(state, text, 1);
}

void BM_RC4DecryptText(benchmark::State &state) {
  const QString text = rowJson();
  const QString data = RC4EncryptText(text, kAppKey);
  for (auto _ : state)
    benchmark::DoNotOptimize(RC4DecryptText(data, kAppKey));
  setBytes(state, text, 1);
}

void BM_RowEncrypt(benchmark::State &state) {
  const QString text = rowJson();
  int id = 100000;
  for (auto _ : state)
    benchmark::DoNotOptimize(RowEncrypt(text, kClientKey, ++id));
  setBytes(state, text, 1);
}

void BM_RowDecrypt(benchmark::State &state) {
  const QString text = rowJson();
  const QString data = RowEncrypt(text, kClientKey, 104577);
  for (auto _ : state)
    benchmark::DoNotOptimize(RowDecrypt(data, kClientKey, 104577));
  setBytes(state, text, 1);
}

void BM_RowEncryptDecryptPair(benchmark::State &state) {
  const QString text = rowJson();
  int id = 100000;
  for (auto _ : state) {
    ++id;
    const QString data = RowEncrypt(text, kClientKey, id);
    benchmark::DoNotOptimize(RowDecrypt(data, kClientKey, id));
  }
  state.counters["pairs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  setBytes(state, text, 2);
}

void BM_ScrambleText(benchmark::State &state) {
  const QString text = QStringLiteral("Пароль_Базы-2024");
  for (auto _ : state)
    benchmark::DoNotOptimize(ScrambleText(kScrambleSettingsVariant, text));
}

void BM_UnscrambleText(benchmark::State &state) {
  const QString data = ScrambleText(kScrambleSettingsVariant, QStringLiteral("Пароль_Базы-2024"));
  for (auto _ : state)
    benchmark::DoNotOptimize(UnscrambleText(kScrambleSettingsVariant, data));
}

} // namespace

BENCHMARK(BM_RC4EncryptText);
BENCHMARK(BM_RC4DecryptText);
BENCHMARK(BM_RowEncrypt);
BENCHMARK(BM_RowDecrypt);
BENCHMARK(BM_RowEncryptDecryptPair);
BENCHMARK(BM_ScrambleText);
BENCHMARK(BM_UnscrambleText);

BENCHMARK_MAIN();
