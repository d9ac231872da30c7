#pragma once
// The entries of a structure read from a template sheet: one per named block, in order from the
// top, with the four texts of its row taken as they stand.

#include <QString>

#include <memory>
#include <vector>

struct TBlockInfo {
  QString Caption;      // column 1: a free label
  QString BlockName;    // the tag column
  QString TagKey;       // the column after it: a table tag's name for a "$" block
  QString ActionString; // the next column: kept with the entry, not interpreted
};

class TDocStruct {
public:
  std::vector<std::unique_ptr<TBlockInfo>> Blocks;

  void AddBlock(const QString &ACaption, const QString &ABlockName, const QString &ATagKey,
                const QString &AActionString);
  void Clear() { Blocks.clear(); }
};
