#pragma once
// Keeps a form's window placement in the current user's registry: restored when the form is shown or
// created, saved when it closes (the owner form decides when and calls RestorePlacement and SavePlacement).
// The value `Identifier` under HKEY_CURRENT_USER\`Key`\`Section` holds ten integers, each followed by
// `Delimiter` (see placement_text.h).
#include <QObject>
#include <string>

class QWidget;

namespace harvelo {

class TWPlacreg : public QObject {
  Q_OBJECT

 public:
  // `owner` is the form whose window is placed; the component is its child. Defaults: Key "Software\Brammel";
  // Section the program's full file name (or, when Key was set, the owner's name); Identifier the owner's
  // object name; Delimiter one blank. Set the properties after construction, as the form's settings.
  explicit TWPlacreg(QWidget* owner);

  const std::string& Key() const { return key_; }
  void SetKey(std::string value) { key_ = std::move(value); }
  const std::string& Section() const { return section_; }
  void SetSection(std::string value) { section_ = std::move(value); }
  const std::string& Identifier() const { return identifier_; }
  void SetIdentifier(std::string value) { identifier_ = std::move(value); }
  const std::string& Delimiter() const { return delimiter_; }
  void SetDelimiter(std::string value) { delimiter_ = std::move(value); }

  // Stores the owner's current placement. A registry that cannot be written stores nothing, silently.
  virtual void SavePlacement();
  // Applies the stored placement to the owner; nothing happens when no value is stored or its normal
  // rectangle is empty (left not less than right). Creates the key HKEY_CURRENT_USER\Key when missing.
  virtual void RestorePlacement();

 private:
  QWidget* owner_;
  std::string key_;
  std::string section_;
  std::string identifier_;
  std::string delimiter_;
};

}  // namespace harvelo
