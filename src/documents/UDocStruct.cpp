/*
 * Appends structure entries in call order, duplicates included.
 */
#include "UDocStruct.h"

void TDocStruct::AddBlock(const QString &ACaption, const QString &ABlockName,
                          const QString &ATagKey, const QString &AActionString) {
  // Filled by position, so the order must match TBlockInfo's fields.
  Blocks.push_back(
      std::make_unique<TBlockInfo>(TBlockInfo{ACaption, ABlockName, ATagKey, AActionString}));
}
