-- Ardour's Lua tool (ardour7-lua) as the host: a session on the JACK server
-- named by JACK_DEFAULT_SERVER, one stereo bus carrying the plug-in, a tone
-- played through the bus by our JACK test client, the session saved.
--   ardour7-lua ardour-session.lua create|reload lv2|vst SESSION_DIR TONE_CLIENT
-- Prints key=value lines; the tone client's lines carry a tag in front.
local mode, format, dir, tone = arg[1], arg[2], arg[3], arg[4]
local LV2_URI = "urn:tarvex:korvanti-lxpr:lv2:stereo"
local VST_ID = "959788395" -- 0x3935356B
local OUTPUT_LEVEL = 18 -- "Output level" among the host parameters

AudioEngine:set_backend("JACK", "", "")

-- A loaded machine can keep the tone client from reaching the bus's ports in
-- time: it is tried again (up to three times) until it reports its ports.
local function measure(tag)
  for attempt = 1, 3 do
    local f = io.popen(tone .. " --seconds 1 --settle 0.5 --harmonics 3"
      .. " --play ':kbus/audio_in 1' --play ':kbus/audio_in 2'"
      .. " --record ':kbus/audio_out 1' --record ':kbus/audio_out 2'" .. " 2>&1")
    local lines, measured = {}, false
    for line in f:lines() do
      lines[#lines + 1] = line
      if line:find("^port=") then measured = true end
    end
    f:close()
    -- An xrun in every recording: the machine is too busy; trying again
    -- would only take longer (the check script skips the run).
    local busy = false
    for _, line in ipairs(lines) do
      if line:find("an xrun hit every one of", 1, true) then busy = true end
    end
    if measured or busy or attempt == 3 then
      for _, line in ipairs(lines) do print(tag .. " " .. line) end
      return
    end
    io.stderr:write("tone client attempt " .. attempt .. ": " .. table.concat(lines, " | ") .. "\n")
    -- A pause before the client tries again, not a wait for a state.
    os.execute("sleep 1")
  end
end

local s, r, p
if mode == "create" then
  s = create_session(dir, "kproj", 48000)
  r = s:new_audio_route(2, 2, nil, 1, "kbus", ARDOUR.PresentationInfo.Flag.AudioBus,
                        ARDOUR.PresentationInfo.max_order):front()
  if format == "lv2" then
    p = ARDOUR.LuaAPI.new_plugin(s, LV2_URI, ARDOUR.PluginType.LV2, "Empty")
  else
    p = ARDOUR.LuaAPI.new_plugin(s, VST_ID, ARDOUR.PluginType.LXVST, "")
  end
  if not p:isnil() then r:add_processor_by_index(p, 0, nil, true) end
else
  s = load_session(dir, "kproj")
  r = s:route_by_name("kbus")
  p = r:nth_plugin(0)
end
print("plugin=" .. (p:isnil() and "0" or "1"))
if p:isnil() then close_session() return end

-- The bus hears the tone alone.
r:input():disconnect_all(nil)

-- VST: on the start-up program (its amplifier has the output level).
if mode == "create" and format == "vst" then
  local automatable = 0
  local pi = p:to_insert():plugin(0)
  for i = 0, pi:parameter_count() - 1 do
    local al = ARDOUR.LuaAPI.plugin_automation(p, i)
    if not al:isnil() then automatable = automatable + 1 end
  end
  print("parameters=" .. pi:parameter_count() .. " automatable=" .. automatable)
  local level = ARDOUR.LuaAPI.get_processor_param(p, OUTPUT_LEVEL, true)
  print("output_level=" .. level)
  measure("default")
  ARDOUR.LuaAPI.set_processor_param(p, OUTPUT_LEVEL, level * 0.4)
  measure("lowered")
  ARDOUR.LuaAPI.set_processor_param(p, OUTPUT_LEVEL, level)
  -- Ardour 7's Lua tool crashes loading a VST program before the plug-in
  -- sits on a route: the empty program is chosen now.
  local empty = pi:preset_by_label("Empty")
  print("program_selected=" .. ((empty ~= nil and pi:load_preset(empty)) and "1" or "0"))
end
measure("program")

s:save_state("", false, false, false, false, false)
print("saved=1")
close_session()
