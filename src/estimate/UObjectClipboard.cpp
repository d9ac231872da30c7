/*
 * Keeps one copied object alive inside an estimate of its own, in a slot of the options object.
 * Copy empties the slot, builds the new holder locally and stores it only once the copy has
 * succeeded. The slot can hold another kind of IAppHeld, so readers cast and get null for a
 * foreign one.
 */
#include "UObjectClipboard.h"

#include "UPSmeta.h"

TObjectClipboard::TObjectClipboard() = default;
TObjectClipboard::~TObjectClipboard() = default;

TPObject *TObjectClipboard::Copied(const PApp_Options *AOptions) {
  if (AOptions == nullptr)
    return nullptr;
  const auto *held = dynamic_cast<const TObjectClipboard *>(AOptions->TEMP_CLIPBOARD.get());
  return held != nullptr ? held->TEMP_OBJECT : nullptr;
}

void TObjectClipboard::Clear(PApp_Options *AOptions) {
  if (AOptions == nullptr)
    return;
  auto *held = dynamic_cast<TObjectClipboard *>(AOptions->TEMP_CLIPBOARD.get());
  if (held != nullptr && held->TEMP_SMETA) {
    // The plain pointer goes first, as the estimate about to be released owns the object.
    held->TEMP_OBJECT = nullptr;
    held->TEMP_SMETA.reset();
    AppLogLine(QStringLiteral("Временная смета удалена"));
    AppLogLine(QStringLiteral("Временный объект удален"));
  }
  AOptions->TEMP_CLIPBOARD.reset();
}

bool TObjectClipboard::Copy(PApp_Options *AOptions, const TPObject &ASource) {
  if (AOptions == nullptr)
    return false;
  Clear(AOptions);
  auto held = std::make_unique<TObjectClipboard>();
  held->TEMP_SMETA = std::make_unique<TPSmeta>();
  AppLogLine(QStringLiteral("Временная смета создана"));
  auto object = std::make_unique<TPObject>(held->TEMP_SMETA.get());
  AppLogLine(QStringLiteral("Временная объект создан"));
  // Clear has already run, so a failed copy also leaves the earlier one gone.
  if (!object->CopyFrom(ASource))
    return false;
  held->TEMP_OBJECT = object.get();
  held->TEMP_SMETA->Add(std::move(object));
  AppLogLine(QStringLiteral("Объект скопирован во временной смете (буфер обмена)"));
  AOptions->TEMP_CLIPBOARD = std::move(held);
  return true;
}
