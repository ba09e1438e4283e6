/*
 * Provides a Notes session, databases, views, documents and attachments over a JSON store.
 * initialize must come before getDatabase; it opens the store, and each database is then loaded
 * from it. Every object shares the loaded StoredDatabase, so references into it stay valid. A view
 * hands out documents one at a time. Each document remembers its position in the view that
 * produced it, so stepping through that view needs no search.
 */
#include "platform/notes/json_notes_session.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/text/ascii_case.h"
#include "platform/notes/notes_error.h"
#include "platform/notes/safe_names.h"

namespace harvelo::notes {

namespace fs = std::filesystem;

namespace {

class StoredAttachment : public NotesAttachment {
 public:
  // database_ shares ownership of the loaded database with the document that handed out this
  // attachment.
  StoredAttachment(std::shared_ptr<const StoredDatabase> database, fs::path source)
      : database_(std::move(database)), source_(std::move(source)) {}

  void extractFile(const fs::path& path) const override { automation::copyStoreFile(source_, path, "attachment file"); }

 private:
  std::shared_ptr<const StoredDatabase> database_;
  fs::path source_;
};

class StoredDocumentObject : public NotesDocument {
 public:
  // viewPosition: where the view that handed out this document holds it (a hint for the next step).
  StoredDocumentObject(std::shared_ptr<const StoredDatabase> database, std::size_t index, const StoredView* view,
                       std::size_t viewPosition)
      : database_(std::move(database)), index_(index), view_(view), viewPosition_(viewPosition) {}

  std::size_t index() const { return index_; }
  std::optional<std::size_t> positionIn(const StoredView& view) const {
    // A document asked about the view that produced it returns its remembered position. For any
    // other view, the position of its first occurrence is searched for, and nothing is returned if
    // the document is absent.
    if (view_ == &view) return viewPosition_;
    const auto found = std::find(view.documents.begin(), view.documents.end(), index_);
    if (found == view.documents.end()) return std::nullopt;
    return static_cast<std::size_t>(found - view.documents.begin());
  }
  const StoredDatabase* database() const { return database_.get(); }

  std::string universalId() const override { return stored().universalId; }

  NotesValue::Array getItemValue(const std::string& name) const override {
    // The first item whose name matches without regard to ASCII case is returned.
    for (const auto& [itemName, values] : stored().items) {
      if (text::equalsIgnoringAsciiCase(itemName, name)) return values;
    }
    // A missing item gives a one-element array holding an empty string, never an empty array.
    return {NotesValue(std::string())};
  }

  std::shared_ptr<NotesAttachment> getAttachment(const std::string& name) override {
    for (const auto& attachment : stored().attachments) {
      if (!text::equalsIgnoringAsciiCase(attachment, name)) continue;
      // The universal id was checked to be hexadecimal when the database was read.
      const fs::path relative =
          database_->folder / "attachments" / stored().universalId / safeBaseName(attachment);
      return std::make_shared<StoredAttachment>(
          database_, pathInside(database_->storeRoot, relative, "attachment file"));
    }
    return nullptr;
  }

 private:
  const StoredDocument& stored() const { return database_->documents[index_]; }

  std::shared_ptr<const StoredDatabase> database_;
  std::size_t index_;
  const StoredView* view_;
  std::size_t viewPosition_;
};

class StoredViewObject : public NotesView {
 public:
  StoredViewObject(std::shared_ptr<const StoredDatabase> database, std::size_t viewIndex)
      : database_(std::move(database)), view_(database_->views[viewIndex]) {}

  long entryCount() const override { return static_cast<long>(view_.documents.size()); }

  std::shared_ptr<NotesDocument> getFirstDocument() override { return documentAt(0); }

  std::shared_ptr<NotesDocument> getNextDocument(const NotesDocument& current) override {
    const auto* stored = dynamic_cast<const StoredDocumentObject*>(&current);
    // A document made by another database object over the same loaded database passes, because the
    // check compares StoredDatabase addresses.
    if (stored == nullptr || stored->database() != database_.get()) {
      throw NotesError("NotesView.getnextdocument: the document is not from the database of view \"" +
                       view_.name + "\"");
    }
    const auto position = stored->positionIn(view_);
    if (!position) {
      throw NotesError("NotesView.getnextdocument: document " + stored->universalId() + " is not in view \"" +
                       view_.name + "\"");
    }
    // For example, with 3 documents in the view, stepping from position 2 asks for position 3, and
    // documentAt then returns nullptr, which ends the walk.
    return documentAt(*position + 1);
  }

 private:
  std::shared_ptr<NotesDocument> documentAt(std::size_t position) const {
    if (position >= view_.documents.size()) return nullptr;
    return std::make_shared<StoredDocumentObject>(database_, view_.documents[position], &view_, position);
  }

  std::shared_ptr<const StoredDatabase> database_;
  const StoredView& view_;
};

class StoredDatabaseObject : public NotesDatabase {
 public:
  explicit StoredDatabaseObject(std::shared_ptr<const StoredDatabase> database) : database_(std::move(database)) {}

  // A database object built over nullptr reports itself as not open, and getView then throws.
  bool isOpen() const override { return database_ != nullptr; }

  std::shared_ptr<NotesView> getView(const std::string& name) override {
    if (!database_) throw NotesError("NotesDatabase.getview: the database is not open");
    for (std::size_t i = 0; i < database_->views.size(); ++i) {
      // View names match without regard to ASCII case; the first match wins, and an unknown name
      // gives nullptr.
      if (text::equalsIgnoringAsciiCase(database_->views[i].name, name)) {
        return std::make_shared<StoredViewObject>(database_, i);
      }
    }
    return nullptr;
  }

 private:
  std::shared_ptr<const StoredDatabase> database_;
};

}  // namespace

JsonNotesSession::JsonNotesSession(fs::path storeRoot) : storeRoot_(std::move(storeRoot)) {}

void JsonNotesSession::initialize(const std::string& /*password*/) {
  // The password is not checked. Calling initialize again replaces the store, while databases
  // already handed out keep their own loaded data.
  store_ = std::make_unique<JsonNotesStore>(storeRoot_);
}

std::shared_ptr<NotesDatabase> JsonNotesSession::getDatabase(const std::string& server, const std::string& file) {
  if (!store_) throw NotesError("NotesSession.GETDATABASE: the session has not been initialized");
  const auto entry = store_->find(server, file);
  // An unknown server or file gives a database that reports itself as not open, rather than
  // nullptr.
  if (!entry) return std::make_shared<StoredDatabaseObject>(nullptr);
  return std::make_shared<StoredDatabaseObject>(store_->load(*entry));
}

}  // namespace harvelo::notes
