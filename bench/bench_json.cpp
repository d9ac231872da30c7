// The JSON facade's text reading and writing over an estimate's closed part: the seeded
// estimate of bench_smeta (tests/estimate/EstimateSeed.h, 1,000 objects with Variety, some
// 14 MB of text), parsed and written by the facade and, for comparison, the way the facade
// did it before it read and wrote text itself: QString to UTF-8, nlohmann's parser and
// serializer, UTF-8 back to QString. Run on one core: taskset -c 2 build/bench/bench_json
#include "BenchSupport.h"

#include "EstimateSeed.h"

namespace {

// The closed part of the seeded estimate, built once.
const QString &EstimateText() {
  static const QString text = [] {
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    EstimateSeed::Build(smeta, {.Seed = 18, .Objects = 1000, .Variety = true});
    smeta.AsString();
    const QString whole = smeta.GetSmetaString(lvClose);
    return whole.mid(whole.indexOf(QStringLiteral("\r\n")) + 2).trimmed();
  }();
  return text;
}

const TJSON &EstimateValue() {
  static const TJSON value = [] {
    TJSON v;
    Json::Parse(EstimateText(), v);
    return v;
  }();
  return value;
}

void Counters(benchmark::State &state) {
  state.counters["Mchars"] = double(EstimateText().size()) / 1e6;
}

// The facade's former Parse: the nesting pre-scan over the UTF-8 copy, then nlohmann.
bool NlohmannParse(const QString &text, TJSON &out) {
  const QByteArray utf8 = text.toUtf8();
  int depth = 0;
  bool inString = false;
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > 512)
        return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  TJSON parsed = TJSON::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
  if (parsed.is_discarded())
    return false;
  out = std::move(parsed);
  return true;
}

void BM_ParseNlohmann(benchmark::State &state) {
  const QString &text = EstimateText();
  for (auto _ : state) {
    TJSON v;
    if (!NlohmannParse(text, v))
      state.SkipWithError("the text did not parse");
    benchmark::DoNotOptimize(v);
  }
  Counters(state);
}
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State &state) {
  const QString &text = EstimateText();
  for (auto _ : state) {
    TJSON v;
    if (!Json::Parse(text, v))
      state.SkipWithError("the text did not parse");
    benchmark::DoNotOptimize(v);
  }
  Counters(state);
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_DumpNlohmann(benchmark::State &state) {
  const TJSON &value = EstimateValue();
  for (auto _ : state) {
    const QString text =
        QString::fromStdString(value.dump(-1, ' ', false, TJSON::error_handler_t::replace));
    benchmark::DoNotOptimize(text.constData());
  }
  Counters(state);
}
BENCHMARK(BM_DumpNlohmann)->Unit(benchmark::kMillisecond);

void BM_Dump(benchmark::State &state) {
  const TJSON &value = EstimateValue();
  for (auto _ : state) {
    const QString text = Json::Dump(value);
    benchmark::DoNotOptimize(text.constData());
  }
  if (Json::Dump(value) != EstimateText())
    state.SkipWithError("the text did not come back as it was");
  Counters(state);
}
BENCHMARK(BM_Dump)->Unit(benchmark::kMillisecond);

void BM_DumpAsciiNlohmann(benchmark::State &state) {
  const TJSON &value = EstimateValue();
  for (auto _ : state) {
    const QString text =
        QString::fromLatin1(value.dump(-1, ' ', true, TJSON::error_handler_t::replace));
    benchmark::DoNotOptimize(text.constData());
  }
  Counters(state);
}
BENCHMARK(BM_DumpAsciiNlohmann)->Unit(benchmark::kMillisecond);

void BM_DumpAscii(benchmark::State &state) {
  const TJSON &value = EstimateValue();
  for (auto _ : state) {
    const QString text = Json::DumpAscii(value);
    benchmark::DoNotOptimize(text.constData());
  }
  Counters(state);
}
BENCHMARK(BM_DumpAscii)->Unit(benchmark::kMillisecond);

// Every node of the estimate taken from the node pool and given back: a copy of the whole
// value, then dropped.
void BM_CopyAndDrop(benchmark::State &state) {
  const TJSON &value = EstimateValue();
  for (auto _ : state) {
    TJSON copy = value;
    benchmark::DoNotOptimize(copy);
  }
  Counters(state);
}
BENCHMARK(BM_CopyAndDrop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
