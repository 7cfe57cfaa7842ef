export function Card({ title, children, ghost }) {
  return (
    <article className={ghost ? 'btn-ghost' : 'card sm__m-b=1rem'}>
      <h2 className="font-w=600 md__font-sz=1.25rem">{title}</h2>
      <div className={`txt-a=left ${ghost ? 'op=0.8' : ''}`}>{children}</div>
    </article>
  );
}
