import { ArrowRight } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button, Card, IconButton, TopicBadge, type Hue } from "../../components";
import { currentLanguage } from "../../i18n";
import type { Topic } from "../../lib/types";
import { useChecks, type LastCheck } from "../../stores/checks";
import { useNavigation } from "../../stores/navigation";
import { useCountedFindings } from "../topic/findings";
import "../common.css";
import "./home.css";

/** Hours and minutes of a moment, two digits each, in the page language; never a date. */
export function clockTime(at: number, language: string): string {
  return new Intl.DateTimeFormat(language, { hour: "2-digit", minute: "2-digit" }).format(new Date(at));
}

function StatusLine({ lastCheck }: { lastCheck: LastCheck | null }) {
  const { t } = useTranslation();
  const found = useCountedFindings(lastCheck?.found ?? null).length;
  let tone = "unknown";
  let text = t("home.status.never");
  if (lastCheck) {
    const when = clockTime(lastCheck.at, currentLanguage());
    tone = found === 0 ? "ok" : "warn";
    text = found === 0 ? t("home.status.ok", { when }) : t("home.status.found", { when, count: found });
  }
  return (
    <p className="home-status">
      <span className={`status-dot status-${tone}`} aria-hidden="true" />
      <span>{text}</span>
    </p>
  );
}

const TILES: readonly { id: Exclude<Hue, "all">; topic: Topic | null }[] = [
  { id: "slow", topic: "slow" },
  { id: "internet", topic: null },
  { id: "disk", topic: "disk" },
  { id: "adware", topic: "adware" },
];

export function HomeScreen() {
  const { t } = useTranslation();
  const lastCheck = useChecks((s) => s.lastCheck);
  const check = useNavigation((s) => s.check);
  const go = useNavigation((s) => s.go);
  const ask = useNavigation((s) => s.ask);
  const [question, setQuestion] = useState("");

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const text = question.trim();
    if (text) ask(text);
  };

  return (
    <div className="screen home">
      <Card className="home-hero">
        <StatusLine lastCheck={lastCheck} />
        <h1>{t("home.title")}</h1>
        <p className="lead">{t("home.lead")}</p>
        <Button size="lg" className="home-check" onClick={() => check("all")}>
          {t("home.check")}
          <ArrowRight size={20} strokeWidth={2.5} aria-hidden="true" />
        </Button>
      </Card>
      <section className="home-problems">
        <h2>{t("home.problems")}</h2>
        <div className="tiles">
          {TILES.map(({ id, topic }) => (
            <button
              key={id}
              type="button"
              className={`tile tile-${id}`}
              onClick={() => (topic ? check(topic) : go("network"))}
            >
              <TopicBadge hue={id} size={44} />
              <span className="tile-title">{t(`home.tiles.${id}.title`)}</span>
              <span className="tile-body">{t(`home.tiles.${id}.body`)}</span>
            </button>
          ))}
        </div>
      </section>
      <form className="home-ask" onSubmit={submit}>
        <label htmlFor="home-ask-field">{t("home.ask.label")}</label>
        <div className="home-ask-row">
          <input
            id="home-ask-field"
            type="text"
            value={question}
            placeholder={t("home.ask.placeholder")}
            onChange={(event) => setQuestion(event.target.value)}
          />
          <IconButton type="submit" primary label={t("home.ask.send")}>
            <ArrowRight size={20} aria-hidden="true" />
          </IconButton>
        </div>
      </form>
    </div>
  );
}
