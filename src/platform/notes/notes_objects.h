#pragma once
// The objects of a Notes session as the synchronisation program uses them. Each object can be called
// late-bound, by member name (compared without regard to case) with an argument list, the way an
// automation client calls it, or through the typed C++ methods that the late-bound calls map to.
//
//   session.Initialize(password)              NotesSession::initialize
//   session.GETDATABASE(server, file)         NotesSession::getDatabase   -> database
//   database.isopen                           NotesDatabase::isOpen       -> Boolean
//   database.getview(name)                    NotesDatabase::getView      -> view, or empty
//   view.entrycount                           NotesView::entryCount       -> number
//   view.getfirstdocument                     NotesView::getFirstDocument -> document, or empty
//   view.getnextdocument(document)            NotesView::getNextDocument  -> document, or empty
//   document.UniversalID                      NotesDocument::universalId  -> text
//   document.getitemvalue(name)               NotesDocument::getItemValue -> array of values
//   document.getattachment(name)              NotesDocument::getAttachment -> attachment, or empty
//   attachment.extractfile(path)              NotesAttachment::extractFile
//
// Every object keeps what it needs alive, so objects may be released in any order.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notes/notes_value.h"

namespace harvelo::notes {

class NotesDatabase;
class NotesView;
class NotesDocument;
class NotesAttachment;

class NotesObject : public std::enable_shared_from_this<NotesObject> {
 public:
  virtual ~NotesObject() = default;

  // Late-bound call. Arguments are passed by reference: the callee may change them. Throws NotesError for
  // a member the object does not have or arguments it cannot take.
  NotesValue invoke(std::string_view member, std::vector<NotesValue>& args);
  NotesValue invoke(std::string_view member);

  // Automation class name, for messages ("NotesView").
  virtual const char* className() const = 0;

 protected:
  // Called with the member name in lower case.
  virtual NotesValue dispatch(const std::string& member, std::vector<NotesValue>& args) = 0;

  // Helpers for dispatch(): check the argument count and read one argument.
  void expectArgs(const std::string& member, const std::vector<NotesValue>& args, std::size_t count) const;
  std::string textArg(const std::string& member, const std::vector<NotesValue>& args, std::size_t index) const;
  [[noreturn]] void unknownMember(const std::string& member) const;
};

class NotesSession : public NotesObject {
 public:
  virtual void initialize(const std::string& password) = 0;
  // Always gives a database object; isOpen() tells whether it can be read.
  virtual std::shared_ptr<NotesDatabase> getDatabase(const std::string& server, const std::string& file) = 0;
  const char* className() const override { return "NotesSession"; }

 protected:
  NotesValue dispatch(const std::string& member, std::vector<NotesValue>& args) override;
};

class NotesDatabase : public NotesObject {
 public:
  virtual bool isOpen() const = 0;
  // The view of that name (compared without regard to case), or nullptr.
  virtual std::shared_ptr<NotesView> getView(const std::string& name) = 0;
  const char* className() const override { return "NotesDatabase"; }

 protected:
  NotesValue dispatch(const std::string& member, std::vector<NotesValue>& args) override;
};

class NotesView : public NotesObject {
 public:
  virtual long entryCount() const = 0;
  virtual std::shared_ptr<NotesDocument> getFirstDocument() = 0;
  // The document after the given one in view order, or nullptr after the last.
  virtual std::shared_ptr<NotesDocument> getNextDocument(const NotesDocument& current) = 0;
  const char* className() const override { return "NotesView"; }

 protected:
  NotesValue dispatch(const std::string& member, std::vector<NotesValue>& args) override;
};

class NotesDocument : public NotesObject {
 public:
  virtual std::string universalId() const = 0;
  // The values of an item (name compared without regard to case). An item the document does not have
  // gives one empty text, as Notes does.
  virtual NotesValue::Array getItemValue(const std::string& name) const = 0;
  // The attachment of that name, or nullptr when the document has none of that name.
  virtual std::shared_ptr<NotesAttachment> getAttachment(const std::string& name) = 0;
  const char* className() const override { return "NotesDocument"; }

 protected:
  NotesValue dispatch(const std::string& member, std::vector<NotesValue>& args) override;
};

class NotesAttachment : public NotesObject {
 public:
  // Writes the attachment's content to the file at path (replaced when it exists); its folder must exist.
  virtual void extractFile(const std::filesystem::path& path) const = 0;
  const char* className() const override { return "NotesEmbeddedObject"; }

 protected:
  NotesValue dispatch(const std::string& member, std::vector<NotesValue>& args) override;
};

}  // namespace harvelo::notes
