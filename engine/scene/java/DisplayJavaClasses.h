#pragma once

namespace Engine
{

/// The engine's Android player class: its static field "currentActivity" is the activity object.
inline constexpr const char* AndroidPlayerClassName = "com.zorv.engine.AndroidPlayer";

/// Registers the Java-side display classes, answering from `Screen` (the desktop host calls this
/// once; tests too):
///  - `AndroidPlayerClassName`.currentActivity → "getWindowManager" → "getDefaultDisplay" →
///    "getMetrics"(metrics) fills the "xdpi", "ydpi" and "density" fields of the metrics object;
///  - "android.util.DisplayMetrics", constructed empty;
///  - "com.vexo.sdk.zorv.tools.ui.DisplayUtility".VexoInterfaceToolsGetDisplaySafeAreas() →
///    int[4] {top, right, bottom, left} insets in pixels.
void RegisterDisplayJavaClasses();

}  // namespace Engine
