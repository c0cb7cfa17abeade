#pragma once
// Pictures of every module panel of the product, at factory settings and at
// a second setting, into OUT/panel-<module>-{factory,second}.png. Answers the
// number of failures (a picture not written, a control outside its panel or
// over another, a knob or switch that looks the same in both).
#include <string>

int kvnWritePanelShots(const std::string& out);
