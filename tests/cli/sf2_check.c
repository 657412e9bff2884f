/* Reads a SoundFont 2 file with libinstpatch, a reader of its own, and
 * prints what it sees, for the command-line tests:
 *
 *   sf2_check FILE.SF2
 *
 * "version MAJOR.MINOR", "engine", "name", "software" (one line each), then
 * a "preset NAME BANK PROGRAM ZONES" line for each preset, and for each
 * instrument an "instrument NAME ZONES" line followed by one line a zone:
 * "zone LOW HIGH MODES ROOT CENTS RATE LOOPSTART LOOPEND SIZE" (MODES the
 * sampleModes generator, -1 when unset; the rest the zone's sample's, loop
 * end one past the loop, SIZE in values). Exits 1 when the file does not
 * load. */
#include <libinstpatch/libinstpatch.h>

#include <stdio.h>

static void info(IpatchSF2 *sf2, const char *label, IpatchSF2InfoType id)
{
    char *text = ipatch_sf2_get_info(sf2, id);
    printf("%s %s\n", label, text ? text : "");
    g_free(text);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: sf2_check FILE.SF2\n");
        return 2;
    }
    ipatch_init();
    GError *err = NULL;
    IpatchSF2File *file = ipatch_sf2_file_new();
    ipatch_file_set_name(IPATCH_FILE(file), argv[1]);
    IpatchFileHandle *handle = ipatch_file_open(IPATCH_FILE(file), NULL, "r", &err);
    if (!handle) {
        fprintf(stderr, "sf2_check: %s\n", err ? err->message : "cannot open");
        return 1;
    }
    IpatchSF2Reader *reader = ipatch_sf2_reader_new(handle);
    IpatchSF2 *sf2 = ipatch_sf2_reader_load(reader, &err);
    if (!sf2) {
        fprintf(stderr, "sf2_check: %s\n", err ? err->message : "cannot load");
        return 1;
    }
    printf("version %u.%02u\n", sf2->ver_major, sf2->ver_minor);
    info(sf2, "engine", IPATCH_SF2_ENGINE);
    info(sf2, "name", IPATCH_SF2_NAME);
    info(sf2, "software", IPATCH_SF2_SOFTWARE);
    for (GSList *p = sf2->presets; p; p = p->next) {
        IpatchSF2Preset *preset = p->data;
        printf("preset %s %u %u %u\n", preset->name, preset->bank, preset->program, g_slist_length(preset->zones));
    }
    for (GSList *i = sf2->insts; i; i = i->next) {
        IpatchSF2Inst *inst = i->data;
        printf("instrument %s %u\n", inst->name, g_slist_length(inst->zones));
        for (GSList *z = inst->zones; z; z = z->next) {
            IpatchSF2Zone *zone = z->data;
            IpatchSF2GenAmount range, modes;
            ipatch_sf2_gen_item_get_amount(IPATCH_SF2_GEN_ITEM(zone), IPATCH_SF2_GEN_NOTE_RANGE, &range);
            const gboolean hasModes =
                ipatch_sf2_gen_item_get_amount(IPATCH_SF2_GEN_ITEM(zone), IPATCH_SF2_GEN_SAMPLE_MODES, &modes);
            IpatchSF2Sample *s = ipatch_sf2_izone_get_sample(IPATCH_SF2_IZONE(zone));
            if (!s) {
                printf("zone %u %u %d none\n", range.range.low, range.range.high, hasModes ? modes.sword : -1);
                continue;
            }
            printf("zone %u %u %d %u %d %d %u %u %u\n", range.range.low, range.range.high,
                   hasModes ? modes.sword : -1, s->root_note, s->fine_tune, s->rate, s->loop_start, s->loop_end,
                   ipatch_sample_data_get_size(s->sample_data));
        }
    }
    return 0;
}
