#pragma once
// The looks navigation bars, toolbars, search bars and segmented controls share: one definition,
// so a screen can include all of those headers together.

enum class UIBarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };
enum class UIBarMetrics { Default = 0, LandscapePhone = 1, DefaultPrompt = 101 };
