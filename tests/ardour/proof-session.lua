-- Run by ardour-export-proof.sh through ardour7-lua. A new session at 48 kHz with one stereo
-- track: the "Proof Signal" generator, then the VST3 "Orvik Vocal" as Ardour lists it, with the
-- knobs of $KNOBS ("index=value,..."), active unless $ACTIVE is 0. Exports $PROOF_SECONDS seconds from
-- the start as 32-bit float WAV, $PROOF_DIR/out/$NAME.wav.
local dir = os.getenv ("PROOF_DIR")
local name = os.getenv ("NAME")
local seconds = tonumber (os.getenv ("PROOF_SECONDS"))
local rate = 48000

-- A plug-in keeps running while the transport stands still, and Orvik Vocal's slow modulation
-- moves on through silence too. Stopped with the transport, a plug-in is deactivated and activated
-- again (a VST 2.4 suspend: its memories cleared) when the export starts; without a pre-roll it
-- then meets only the few silent cycles Ardour runs until its export begins.
ARDOUR.config ():set_plugins_stop_with_transport (true)
ARDOUR.config ():set_export_preroll (0)

AudioEngine:set_backend ("JACK", "", "")
assert (AudioEngine:start (false) == 0, "the JACK backend did not start")
local session = create_session (dir .. "/session-" .. name, "proof", rate)
assert (session, "no session")

local track = session:new_audio_track (2, 2, nil, 1, "vocal", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local signal = ARDOUR.LuaAPI.new_luaproc (session, "Proof Signal")
assert (not signal:isnil (), "the Proof Signal script was not found")
assert (track:add_processor_by_index (signal, 0, nil, true) == 0)

local listed = nil
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
	if info.type == ARDOUR.PluginType.VST3 and info.name == "Orvik Vocal" then listed = info end
end
assert (listed, "Ardour does not list the VST3 Orvik Vocal")
print (string.format ("listed: VST3 '%s' by '%s', class %s", listed.name, listed.creator, listed.unique_id))

local orvik = ARDOUR.LuaAPI.new_plugin (session, listed.unique_id, ARDOUR.PluginType.VST3, "")
assert (not orvik:isnil (), "Orvik Vocal did not load")
assert (track:add_processor_by_index (orvik, 1, nil, true) == 0)
for index, value in string.gmatch (os.getenv ("KNOBS") or "", "(%d+)=([%d.]+)") do
	assert (ARDOUR.LuaAPI.set_processor_param (orvik, tonumber (index), tonumber (value)))
end
if os.getenv ("ACTIVE") == "0" then orvik:deactivate () end

local export = session:simple_export ()
export:set_name (name)
export:set_folder (dir .. "/out")
export:set_range (0, seconds * rate)
assert (export:set_preset ("5b0e3c44-0c57-4a4b-9b7e-7a9b0f6d2e11"), "the float WAV export preset is missing")
assert (export:run_export (), "the export failed")
close_session ()
