// The framework's message texts.
#include "Tavix/QMF/Constants.h"

#include <map>

namespace Tavix::QMF {
namespace {

// Keys are exception identifiers; "{0}" is where an exception's argument goes.
const std::map<std::string, std::string>& Texts() {
  // Built on the first call, which the language makes thread-safe, so other static initialisers
  // can use it as well. The map is never changed afterwards, and concurrent lookups need no lock.
  static const std::map<std::string, std::string> texts = {
      {"Tavix.QMF.Exception.ObjectInvalid1", "The object '{0}' is invalid."},
      {"Tavix.QMF.Exception.ClassNotRegistered", "No factory provides the class {0}."},
      {"Tavix.QMF.Exception.ModuleLoadFailed", "The module could not be loaded: {0}"},
      {"Tavix.QMF.Exception.ArgumentCountMismatch", "Wrong number of arguments: {0}"},
      {"Tavix.QMF.Exception.InvalidArgument", "Invalid argument: {0}"},
      {"Tavix.QMF.Exception.NotCreatable", "The type cannot create objects this way: {0}"},
      {"Tavix.QMF.Exception.NotImplemented", "The operation is not implemented: {0}"},
      {"Tavix.QMF.Exception.InvalidOperation", "The operation is not valid now: {0}"},
      {"Tavix.QMF.Exception.IndexOutOfRange", "Index out of range: {0}"},
      {"KeyNotFound", "The key {0} was not found in the collection."},
      {"ItemWithSameKeyAlreadyAdded", "An item with the key {0} has already been added."},
      {"MutatingReadOnlyCollection", "The collection is read-only and cannot be changed."},
  };
  return texts;
}

}  // namespace

// An unknown key comes back unchanged, so a message built from it still names its exception.
// "KeyNotFound" gives its text with "{0}" still in place, since no argument is filled in here; an
// unlisted "Foo" gives "Foo".
std::string GetQMFConstant(const std::string& key) {
  const auto& texts = Texts();
  const auto it = texts.find(key);
  return it != texts.end() ? it->second : key;
}

// Tells a real text from the fallback, which the string returned by GetQMFConstant alone does not
// show.
bool HasQMFConstant(const std::string& key) { return Texts().count(key) != 0; }

}  // namespace Tavix::QMF
