#pragma once
// The handle by which the utility library's window service knows one of our forms or controls:
// the owner the editor passes with the library's calls. The one place where the toolkit meets
// that service; the handle is the service's own type (WindowService.h), declared here alike.

class TControl;

using HWND = struct HWND__*;

// GUI thread only; the same control always gives the same handle.
HWND WindowHandleOf(const TControl& control);
