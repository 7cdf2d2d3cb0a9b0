// The interface library's anchor: the toolkit, editor, browser and table editor add
// their sources beside it.
namespace tessel::gui { int interfaceLibraryVersion() { return 1; } }
