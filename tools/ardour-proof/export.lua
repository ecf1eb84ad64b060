-- ardour7-lua export.lua: a session with one stereo track (the proof player, then the LV2
-- plug-in PROOF_URI, panner bypassed), exported from 0 for PROOF_FRAMES samples as 32-bit float
-- WAV into PROOF_DIR/export.wav. The environment names the values.
local uri = os.getenv ("PROOF_URI")
local frames = tonumber (os.getenv ("PROOF_FRAMES"))
local dir = os.getenv ("PROOF_DIR")

-- The export stops the transport, and so deactivates and activates each plug-in: it starts from
-- cleared memories, whatever the silence before did (see match-export.sh).
ARDOUR.config ():set_plugins_stop_with_transport (true)
ARDOUR.config ():set_export_preroll (0)
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "proof", tonumber (os.getenv ("PROOF_RATE")))
assert (s, "no session")
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.type == ARDOUR.PluginType.LV2 and string.find (p.unique_id, "zarnholt", 1, true) then
    print ("listed", p.name, p.unique_id)
  end
end
local track = s:new_audio_track (2, 2, nil, 1, "Vocal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local player = ARDOUR.LuaAPI.new_luaproc (s, "Vocal Strips Proof Player")
assert (not player:isnil (), "the proof player script is not installed")
assert (track:add_processor_by_index (player, 0, nil, true) == 0)
local plugin = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
assert (not plugin:isnil (), "cannot instantiate " .. uri)
assert (track:add_processor_by_index (plugin, 1, nil, true) == 0)
track:panner_shell ():set_bypassed (true)

local export = s:simple_export ()
export:set_name ("export")
export:set_folder (dir)
export:set_range (0, frames)
assert (export:set_preset ("6b0d5e8a-3f0c-4c59-9a51-2d7f0e5a1c11"), "no export preset")
print ("exported", export:run_export ())
close_session ()
